/*
 * Runs the sox command-line tool with its stat effect and picks single values out of the report.
 */
#include "testsupport/sox_stat.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "testsupport/files.h"

namespace xlate::test {

std::string sox_stat(const std::string& input, const std::string& effects, const std::filesystem::path& report_file) {
    // The stat effect reports on stderr, hence the 2>. Input and effects are unquoted, so each can
    // hold several sox arguments.
    const std::string command =
        "sox " + input + " -n " + effects + (effects.empty() ? "" : " ") + "stat 2> '" + report_file.string() + "'";
    if (std::system(command.c_str()) != 0) {
        ADD_FAILURE() << "sox failed: " << command;
        return {};
    }
    return read_text(report_file);
}

double sox_stat_value(const std::string& report, const std::string& name) {
    const auto at = report.find(name + ":");
    if (at == std::string::npos) {
        ADD_FAILURE() << "no '" << name << "' in sox stat output:\n" << report;
        return 0;
    }
    // stod skips the padding after the colon and stops behind the number.
    return std::stod(report.substr(at + name.size() + 1));
}

bool sox_present() {
    return std::system("sox --version > /dev/null 2>&1") == 0;
}

} // namespace xlate::test
