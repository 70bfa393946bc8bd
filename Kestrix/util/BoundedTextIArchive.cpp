/*
 * Carries out the header's checks by overriding the points where boost reads counts, tracking
 * flags, identifiers and strings, and each refusal raises archive_exception through refuse.
 * remaining() measures against the stream position recorded at construction. The element total and
 * the nesting depth are running state across the whole load.
 */
#include "Kestrix/util/BoundedTextIArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_text_iarchive.ipp>
#include <boost/archive/impl/text_iarchive_impl.ipp>

// Instantiates the boost implementation included above for this archive type, so its code is built
// in this file.
template class boost::archive::basic_text_iarchive<Brevane::BoundedTextIArchive>;
template class boost::archive::text_iarchive_impl<Brevane::BoundedTextIArchive>;
template class boost::archive::detail::archive_serializer_map<Brevane::BoundedTextIArchive>;

namespace Brevane {

BoundedTextIArchive::BoundedTextIArchive(std::istream& in, size_t inputLength, size_t maxElements)
    : text_iarchive_impl<BoundedTextIArchive>(in, 0), m_start(in.tellg()), m_input_length(inputLength),
      m_max_elements(maxElements ? maxElements : inputLength)
{
    // Without a stream position there is nothing for remaining() to measure against.
    if (m_start == std::streampos(-1))
        refuse();
    init();
    // init() has read the header by this point, so its library version is known here.
    if (get_library_version() < boost::serialization::library_version_type(kOldestLibraryVersion))
        boost::serialization::throw_exception(
            boost::archive::archive_exception(boost::archive::archive_exception::unsupported_version));
}

bool BoundedTextIArchive::atEnd()
{
    is >> std::ws;
    return is.peek() == std::char_traits<char>::eof();
}

void BoundedTextIArchive::refuse()
{
    boost::serialization::throw_exception(
        boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
}

void BoundedTextIArchive::enterObject()
{
    // The matching decrement is in the templated load_override, after the inner load returns.
    if (++m_depth > kMaxObjectDepth)
        refuse();
}

size_t BoundedTextIArchive::remaining()
{
    const std::streampos at = is.tellg();
    if (at == std::streampos(-1))
        return 0;
    const std::streamoff consumed = at - m_start;
    // An unreadable or out-of-range position counts as nothing left, so any nonzero count or
    // length is refused; with 100 bytes and 40 consumed, 60 remain.
    if (consumed < 0 || static_cast<size_t>(consumed) > m_input_length)
        return 0;
    return m_input_length - static_cast<size_t>(consumed);
}

// Every element takes at least one byte of what follows, so a count beyond that can only be a lie; the
// running total keeps nested collections within the budget as well.
void BoundedTextIArchive::load_override(boost::serialization::collection_size_type& count)
{
    std::size_t value = 0;
    load(value);
    // m_elements never exceeds m_max_elements, so the subtraction cannot wrap; with a budget of
    // 100 and 70 already counted, a count of 40 exceeds the 30 left and is refused.
    if (value > remaining() || value > m_max_elements - m_elements)
        refuse();
    m_elements += value;
    count = boost::serialization::collection_size_type(value);
}

void BoundedTextIArchive::load_override(boost::archive::tracking_type& tracking)
{
    bool tracked = true;
    load(tracked);
    if (tracked)
        refuse();
    tracking = boost::archive::tracking_type(false);
}

// Object and class identifiers are refused wherever they appear in the text.
void BoundedTextIArchive::load_override(boost::archive::object_id_type&) { refuse(); }
void BoundedTextIArchive::load_override(boost::archive::class_id_type&) { refuse(); }
void BoundedTextIArchive::load_override(boost::archive::class_name_type&) { refuse(); }

void BoundedTextIArchive::load(std::string& s)
{
    std::size_t size = 0;
    load(size);
    is.get(); // the blank between length and text
    // The length is checked before resize, so a huge claimed length never allocates.
    if (!is || size > remaining())
        refuse();
    s.resize(size);
    // An empty string returns before &s[0] is taken.
    if (size == 0)
        return;
    is.read(&s[0], static_cast<std::streamsize>(size));
    if (!is)
        refuse();
}

// This system stores no wide or fixed-buffer strings; boost would size them from the text unchecked.
void BoundedTextIArchive::load(std::wstring&) { refuse(); }
void BoundedTextIArchive::load(char*) { refuse(); }
void BoundedTextIArchive::load(wchar_t*) { refuse(); }

}
