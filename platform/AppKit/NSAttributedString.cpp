/*
 * Builds attributed strings either from plain text or from RTF bytes through the shared reader,
 * moving its text and runs in.
 */
#include "AppKit/NSAttributedString.h"

NSAttributedString::NSAttributedString(std::string text, double fontSize, bool bold)
{
    PlatformCommon::RichText plain = PlatformCommon::plainText(text, fontSize, bold);
    m_text = std::move(plain.text);
    m_runs = std::move(plain.runs);
}

NSAttributedString* NSAttributedString::initWithRTF_documentAttributes(const NSData* data, NSDictionary** attributes)
{
    // Cleared first, so it is null on every return, failure included.
    if (attributes)
        *attributes = nullptr;
    PlatformCommon::RichText text;
    // Null data never reaches the reader; on failure the partly filled text is discarded.
    if (!data || !PlatformCommon::readRTF(static_cast<const unsigned char*>(data->bytes()), data->length(), text))
        return nullptr;
    NSAttributedString* result = new NSAttributedString();
    result->m_text = std::move(text.text);
    result->m_runs = std::move(text.runs);
    return result;
}

void NSMutableAttributedString::setAttributedString(const NSAttributedString* other)
{
    if (other == this)
        return;
    // A null argument clears to empty text with no runs.
    m_text = other ? other->string() : std::string();
    m_runs = other ? other->runs() : std::vector<Run>();
}
