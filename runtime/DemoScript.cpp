#include "runtime/DemoScript.h"
#include "platform/file/OpenFile.h"
#include "platform/file/ReplaceFile.h"
#include "runtime/Demo.h"

#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <stdexcept>

bool Demo::loadScript(std::string path) {
    scriptPath = path;
    std::ifstream file;
    const std::string reason = platform::openForReading(path, file);
    if (!reason.empty()) {
        // The exception's text names no file: say which one and why.
        std::fprintf(stderr, "cannot open demo script \"%s\": %s\n", path.c_str(), reason.c_str());
        throw std::runtime_error("unable to load demo script!");
    }
    // Parsed aside so a broken file leaves no half-built document behind. The stream reader takes
    // the first value and leaves any text after it unread.
    nlohmann::json document;
    file >> document;
    demoScript = std::move(document);
    return true;
}

bool Demo::saveScript(std::string path) {
    if (!path.empty())
        scriptPath = path;

    std::string text;
    try {
        std::ostringstream out;
        out << std::setw(2) << demoScript;
        text = out.str();
    } catch (const nlohmann::json::exception& e) {
        std::fprintf(stderr, "unable to save demo script \"%s\": %s\n", scriptPath.c_str(),
                     e.what());
        return false;
    }

    std::string error = platform::replaceFile(scriptPath, text);
    if (!error.empty())
        std::fprintf(stderr, "unable to save demo script \"%s\": %s\n", scriptPath.c_str(),
                     error.c_str());
    return false;
}
