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
#include "update/BoundedTextIArchive.h"

namespace {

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
        return writeSupportFile(productId, kAnswerFileName, out.str());
    } catch (...) {
        return false;
    }
}

bool loadAnswerFile(int productId, boost::property_tree::ptree& answer)
{
    try {
        std::string text;
        if (!readSupportFile(productId, kAnswerFileName, text))
            return false;
        std::istringstream in(text);
        boost::property_tree::ptree loaded;
        {
            BoundedTextIArchive archive(in, text.size());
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
            BoundedTextIArchive archive(in, text.size());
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
