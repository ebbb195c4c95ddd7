// Measurements of sound files with sox's `stat` effect.
#pragma once

#include <filesystem>
#include <string>

namespace xlate::test {

// Runs "sox <input> -n <effects> stat" (input: format options and the quoted
// file) and returns its report, written through report_file; a failed run
// fails the test and gives "".
std::string sox_stat(const std::string& input, const std::string& effects, const std::filesystem::path& report_file);
// One value of such a report, e.g. "Rough   frequency"; a missing one fails the test and gives 0.
double sox_stat_value(const std::string& report, const std::string& name);
// Whether sox can be run at all.
bool sox_present();

} // namespace xlate::test
