#include "update/UpdateFiles.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include <boost/archive/text_oarchive.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/date_time/posix_time/time_serialize.hpp>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/ptree_serialization.hpp>
#include <boost/serialization/optional.hpp>
#include <boost/serialization/string.hpp>

#include "Kestrix/util/Files.h"
#include "Kestrix/util/BoundedTextIArchive.h"
#include "update/UpdateChecker.h"

namespace Brevane {

// Skip files are untrusted, and boost builds a time of day from its four fields with 64-bit arithmetic
// that overflows on large ones. The only durations this system stores are a ptime's time of day, so the
// fields are checked against that range before anything is computed; special values keep boost's meaning.
// Found by argument-dependent lookup for this archive; no other reader loads a time_duration or a tree.
void load(BoundedTextIArchive& archive, boost::posix_time::time_duration& duration, unsigned int version)
{
    bool special = false;
    archive >> special;
    if (special) {
        std::string text;
        archive >> text;
        duration = boost::posix_time::time_duration(boost::gregorian::special_value_from_string(text));
        return;
    }
    int64_t fields[4] = {0, 0, 0, 0};
    if (version == 0) {
        // Written by old boost versions as 32-bit numbers, with 64-bit fractional seconds.
        int32_t narrow[3] = {0, 0, 0};
        archive >> narrow[0] >> narrow[1] >> narrow[2] >> fields[3];
        for (int i = 0; i < 3; ++i)
            fields[i] = narrow[i];
    } else {
        archive >> fields[0] >> fields[1] >> fields[2] >> fields[3];
    }
    const int64_t limits[4] = {24, 60, 60, boost::posix_time::time_duration::ticks_per_second()};
    for (int i = 0; i < 4; ++i)
        if (fields[i] < 0 || fields[i] >= limits[i])
            boost::serialization::throw_exception(
                boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error));
    duration = boost::posix_time::time_duration(fields[0], fields[1], fields[2], fields[3]);
}

// boost's own loader copies every loaded subtree into its parent, which costs the tree's size times its
// depth; this one reads the same layout (children, then the data) and moves each subtree in instead.
void load(BoundedTextIArchive& archive, boost::property_tree::ptree& tree, unsigned int)
{
    boost::serialization::collection_size_type count;
    boost::serialization::item_version_type itemVersion(0);
    archive >> count >> itemVersion;
    tree.clear();
    for (size_t i = 0; i < count; ++i) {
        boost::property_tree::ptree::value_type item;
        archive >> item;
        tree.push_back(boost::property_tree::ptree::value_type(item.first, boost::property_tree::ptree()))
            ->second.swap(item.second);
    }
    archive >> tree.data();
}

}

namespace {

// The largest answer file the update check writes: the release notes, and an archive of the largest JSON
// answer (boost's text takes at most six bytes per byte of JSON, for arrays of one-digit numbers), and a
// tree of at most one node per two bytes of that JSON.
constexpr size_t kAnswerFileLimit = kUpdateNotesLimit + 6 * kUpdateJsonLimit + 4096;
constexpr size_t kAnswerTreeNodes = kUpdateJsonLimit / 2 + 16;

std::mutex g_clock_lock;
bool g_test_clock = false;
boost::posix_time::ptime g_test_now;

// folder/name in the product's support folder; empty when the folder cannot be had.
std::string supportFile(int productId, const char* name)
{
    char* folder = supportDirectoryPath(productId);
    if (!folder)
        return std::string();
    std::string path;
    try {
        path = std::string(folder) + "/" + name;
    } catch (...) {
    }
    std::free(folder);
    return path;
}

bool writeSupportFile(int productId, const char* name, const std::string& text)
{
    const std::string path = supportFile(productId, name);
    if (path.empty() || text.size() > static_cast<size_t>(INT_MAX))
        return false;
    return fileWriteAtomic(path.c_str(), text.data(), static_cast<int>(text.size())) == 0;
}

bool readSupportFile(int productId, const char* name, std::string& text)
{
    const std::string path = supportFile(productId, name);
    if (path.empty())
        return false;
    char* data = nullptr;
    size_t size = 0;
    if (fileReadWhole(path.c_str(), &data, &size) != 0)
        return false;
    try {
        text.assign(data, size);
    } catch (...) {
        std::free(data);
        return false;
    }
    std::free(data);
    return true;
}

}

bool saveAnswerFile(int productId, const boost::property_tree::ptree& answer)
{
    try {
        std::ostringstream out;
        {
            boost::archive::text_oarchive archive(out);
            archive << answer;
        }
        const std::string text = out.str();
        return text.size() <= kAnswerFileLimit && writeSupportFile(productId, kAnswerFileName, text);
    } catch (...) {
        return false;
    }
}

bool loadAnswerFile(int productId, boost::property_tree::ptree& answer)
{
    try {
        std::string text;
        if (!readSupportFile(productId, kAnswerFileName, text) || text.size() > kAnswerFileLimit)
            return false;
        std::istringstream in(text);
        boost::property_tree::ptree loaded;
        {
            Brevane::BoundedTextIArchive archive(in, text.size(), kAnswerTreeNodes);
            archive >> loaded;
        }
        answer.swap(loaded);
        return true;
    } catch (...) {
        return false;
    }
}

void writeUpdateSkipFile(int productId, const boost::optional<std::string>& version,
                         const boost::optional<boost::posix_time::ptime>& time)
{
    try {
        std::ostringstream out;
        {
            boost::archive::text_oarchive archive(out);
            archive << version << time;
        }
        writeSupportFile(productId, kSkipFileName, out.str());
    } catch (...) {
    }
}

bool readUpdateSkipFile(int productId, boost::optional<std::string>& version,
                        boost::optional<boost::posix_time::ptime>& time)
{
    try {
        std::string text;
        if (!readSupportFile(productId, kSkipFileName, text))
            return false;
        std::istringstream in(text);
        boost::optional<std::string> loadedVersion;
        boost::optional<boost::posix_time::ptime> loadedTime;
        {
            Brevane::BoundedTextIArchive archive(in, text.size());
            archive >> loadedVersion >> loadedTime;
        }
        version.swap(loadedVersion);
        time.swap(loadedTime);
        return true;
    } catch (...) {
        return false;
    }
}

void postponeUpdate(int productId) { writeUpdateSkipFile(productId, boost::none, updateClockNow()); }

void skipUpdateVersion(int productId, const char* version)
{
    try {
        writeUpdateSkipFile(productId, std::string(version ? version : ""), boost::none);
    } catch (...) {
    }
}

boost::posix_time::ptime updateClockNow()
{
    {
        std::lock_guard<std::mutex> guard(g_clock_lock);
        if (g_test_clock)
            return g_test_now;
    }
    return boost::posix_time::second_clock::universal_time();
}

void setUpdateClockForTesting(const boost::posix_time::ptime* now)
{
    std::lock_guard<std::mutex> guard(g_clock_lock);
    g_test_clock = now != nullptr;
    if (now)
        g_test_now = *now;
}
