#include "support/runner_process.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_paths.h"

namespace fs = std::filesystem;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string defaultIni(const std::string& extra) {
    return "#PSEmuPro Plugins\r\nGPU= Plugins\\gpuNuvexSoft.dll\r\nSPU= Plugins\\spuNull.dll\r\n"
           "CDR= Plugins\\cdrmirl.dll\r\nPAD= Plugins\\padXaltor.dll\r\n\r\n#Sound Options\r\nADPCM= 1\r\n"
           "CDXA= 1\r\nCDDA= 1\r\n\r\n#Bios Image File\r\nBIOS= bios\\scph1001.bin\r\n\r\n"
           "#General Options\r\nSKIPMOVIES= 0\r\nCDTYPE= 0\r\nCDLETTER= D\r\nCPUTYPE= 1\r\nRTCIRQ= 1\r\n"
           "MULTITASK= 1\r\nNOHLE= 0\r\nNOSTATIC= 0\r\n" + extra;
}

std::string prepareRunnerFolder(const std::string& name, const std::string& ini) {
    std::string folder = scratchDir("runner/" + name);
    fs::create_directory_symlink(distDir() + "/Plugins", folder + "/Plugins");
    fs::create_directories(folder + "/bios");
    fs::create_directories(folder + "/mems");
    if (!ini.empty()) std::ofstream(folder + "/TavuPSX.ini", std::ios::binary) << ini;
    return folder;
}

namespace {
std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

RunnerResult runRunner(const std::string& folder, const std::string& arguments,
                       const std::map<std::string, std::string>& env, int timeoutSeconds) {
    std::string command = "cd " + quote(folder) + " && env QT_QPA_PLATFORM=offscreen";
    for (const auto& [key, value] : env) command += " " + key + "=" + quote(value);
    command += " timeout " + std::to_string(timeoutSeconds) + " " + quote(distDir() + "/tavurun");
    if (!arguments.empty()) command += " " + arguments;
    command += " </dev/null >" + quote(folder + "/stdout.txt") + " 2>" + quote(folder + "/stderr.txt");
    int raw = std::system(command.c_str());
    RunnerResult r;
    r.folder = folder;
    if (raw != -1 && WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    r.errors = readFile(folder + "/stderr.txt");
    r.log = readFile(folder + "/log.txt");
    return r;
}
