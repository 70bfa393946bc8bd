/*
 * Decides, on the calling thread, whether to open the update window from the stored answer. It
 * checks in turn that the answer file loads, that its productId matches, that the system meets
 * "requires", and that the offered version is newer than own. It then checks the skip file's
 * postponement and skipped version, and finally that the four text fields are present. Each failed
 * check, and any exception, ends silently without a dialog.
 */
#include "update/UpdateDecision.h"

#include <algorithm>
#include <climits>
#include <sstream>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/property_tree/ptree.hpp>

#include "Kestrix/util/Platform.h"
#include "update/UpdateDialog.h"
#include "update/UpdateFiles.h"

namespace {

// Up to count signed numbers separated by dots; missing ones are 0.
void readNumbers(const std::string& text, int* numbers, int count)
{
    std::string blanks(text);
    // Dots become blanks so the stream reads each part as an int. Reading stops at the first part
    // that is not a number: "1.2beta.3" reads 1 and 2, then fails on "beta", leaving the third at
    // 0.
    std::replace(blanks.begin(), blanks.end(), '.', ' ');
    std::istringstream in(blanks);
    for (int i = 0; i < count; ++i)
        numbers[i] = 0;
    for (int i = 0; i < count; ++i) {
        int value = 0;
        if (!(in >> value))
            break;
        numbers[i] = value;
    }
}

// The root's child text, or false when the key is missing.
bool childText(const boost::property_tree::ptree& tree, const char* key, std::string& text)
{
    const auto child = tree.find(key);
    if (child == tree.not_found())
        return false;
    text = child->second.data();
    return true;
}

}

int64_t parseVersion(const std::string& text)
{
    int n[3];
    readNumbers(text, n, 3);
    // Example: "2.1.3" gives 2 * 65536 + 1 * 256 + 3 = 131331.
    return static_cast<int64_t>(n[0]) * 65536 + static_cast<int64_t>(n[1]) * 256 + n[2];
}

uint64_t parseSystemVersion(const std::string& text)
{
    int n[4];
    readNumbers(text, n, 4);
    // Each part is cut to 16 bits, so "-1" becomes 0xFFFF. Example: "10.15" gives 10 << 48 | 15 <<
    // 32, with the last two fields 0.
    return static_cast<uint64_t>(static_cast<uint16_t>(n[0])) << 48 |
           static_cast<uint64_t>(static_cast<uint16_t>(n[1])) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(n[2])) << 16 | static_cast<uint16_t>(n[3]);
}

void checkForUpdates(int productId, const Brevane::PlugIn::VersionInfo& own)
{
    try {
        boost::property_tree::ptree answer;
        if (!loadAnswerFile(productId, answer))
            return;
        // get_optional gives none when productId is missing or not an int; either way nothing is
        // offered.
        const boost::optional<int> answerProduct = answer.get_optional<int>("productId");
        if (!answerProduct || *answerProduct != productId)
            return;
        std::string requires;
        // Without "requires" any system version qualifies.
        if (childText(answer, "requires", requires) && platformInfo().osVersion < parseSystemVersion(requires))
            return;
        std::string versionText;
        if (!childText(answer, "version", versionText))
            return;
        const int64_t offered = parseVersion(versionText);
        // own's version is packed in the same layout as parseVersion, so the two numbers compare
        // directly.
        const int64_t current = static_cast<int64_t>(own.release) * 65536 + static_cast<int64_t>(own.major) * 256 +
                                static_cast<int64_t>(own.minor);
        if (offered <= current)
            return;

        boost::optional<std::string> skipped;
        boost::optional<boost::posix_time::ptime> postponed;
        // An unreadable skip file counts as no postponement and no skipped version.
        if (readUpdateSkipFile(productId, skipped, postponed)) {
            const boost::posix_time::ptime now = updateClockNow();
            // boost's special values: +infinity postpones for ever; -infinity and not-a-date-time never.
            if (postponed && now - *postponed < boost::posix_time::hours(24))
                return;
            // Skipping holds back that version and older ones; a newer offer still shows.
            if (skipped && parseVersion(*skipped) >= offered)
                return;
        }

        std::string changes, url, message, title;
        if (!childText(answer, "changes", changes) || !childText(answer, "url", url) ||
            !childText(answer, "message", message) || !childText(answer, "title", title))
            return;
        // A non-web url is cleared rather than refused, so the window still opens, with an empty
        // address.
        if (!isWebAddress(url))
            url.clear();
        // Keeps the length within the int the dialog takes.
        if (changes.size() > static_cast<size_t>(INT_MAX))
            return;
        showUpdateDialog(productId, versionText.c_str(), title.c_str(), message.c_str(), changes.c_str(),
                         static_cast<int>(changes.size()), url.c_str());
    } catch (...) {
    }
}
