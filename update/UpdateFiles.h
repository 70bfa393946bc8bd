#pragma once
// The two per-user files where the update worker and the editors meet, in the product's support folder:
// "swupdate" holds the last answer of the update server (a boost text archive of its property tree),
// "swupdate.skip" the user's last later or skip choice (an optional skipped version, then an optional
// postponement time). Writers replace a file at once; readers see a whole file or none.

#include <string>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/optional.hpp>
#include <boost/property_tree/ptree_fwd.hpp>

constexpr const char* kAnswerFileName = "swupdate";
constexpr const char* kSkipFileName = "swupdate.skip";

// False when the folder cannot be had or the write fails (nothing is written then).
bool saveAnswerFile(int productId, const boost::property_tree::ptree& answer);
// False when the file is missing or does not load; answer is untouched then.
bool loadAnswerFile(int productId, boost::property_tree::ptree& answer);

// Saves both objects; writes nothing when the folder cannot be had.
void writeUpdateSkipFile(int productId, const boost::optional<std::string>& version,
                         const boost::optional<boost::posix_time::ptime>& time);
// False when the file is missing or does not load; the outputs are untouched then.
bool readUpdateSkipFile(int productId, boost::optional<std::string>& version,
                        boost::optional<boost::posix_time::ptime>& time);
// The update window's later action: holds the offer back for a day, forgetting a skipped version.
void postponeUpdate(int productId);
// The update window's skip action: holds back this version and older ones, forgetting a postponement.
void skipUpdateVersion(int productId, const char* version);

// The current UTC time in whole seconds, or the time a test set.
boost::posix_time::ptime updateClockNow();
// Test hook: null returns to the system clock.
void setUpdateClockForTesting(const boost::posix_time::ptime* now);
