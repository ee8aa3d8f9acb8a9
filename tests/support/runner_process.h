// Runs the real tavurun in a scratch working folder, as a user would start it.
#pragma once
#include <map>
#include <string>

struct RunnerResult {
    int status = -1;        // exit status (255 for -1), or -1 when it did not end normally
    std::string errors;     // standard error: unattended message boxes print "title: text" there
    std::string log;        // the run log, log.txt
    std::string folder;     // the working folder (dump files, memory cards ...)
};

// A working folder under the build tree with Plugins/ linked to the build's plug-ins and
// an empty bios/ and mems/; the ini is written when given.
std::string prepareRunnerFolder(const std::string& name, const std::string& ini);
// The ini our plug-ins and the interpreter would be configured with; extra text is appended.
std::string defaultIni(const std::string& extra = "");
// Runs tavurun with the arguments in folder; env holds extra variables (TAVU_FRAMES ...).
RunnerResult runRunner(const std::string& folder, const std::string& arguments,
                       const std::map<std::string, std::string>& env = {}, int timeoutSeconds = 120);
std::string readFile(const std::string& path);
