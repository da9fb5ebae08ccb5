// Message boxes, confirmations and file choosers go through this interface:
// a Qt implementation for the program, a scripted one for tests.
#pragma once
#include <deque>
#include <string>

struct FileDialogRequest {
    std::string title;
    std::string fileName;          // suggested name
    std::string defaultExtension;  // without the dot
    std::string filter;            // "ZELK Log Files (*.zlk);;All Files (*)"
    std::string directory = ".";
    bool save = false;             // a file to write (may not exist yet)
};

class Prompter {
public:
    virtual ~Prompter() = default;
    // OK/Cancel question; true on OK.
    virtual bool confirm(const std::string& title, const std::string& text) = 0;
    // Yes/No question about something that goes wrong if answered Yes (an
    // error icon); true on Yes.
    virtual bool warnYesNo(const std::string& title, const std::string& text) { return confirm(title, text); }
    virtual void inform(const std::string& title, const std::string& text) = 0;
    // The chosen path, or empty when cancelled.
    virtual std::string chooseFile(const FileDialogRequest& request) = 0;
    virtual std::string chooseDirectory(const std::string& title, const std::string& start) = 0;
};

// Answers from a script, and keeps what it was asked.
class ScriptedPrompter : public Prompter {
public:
    bool confirmAnswer = true;
    std::string fileAnswer;
    std::deque<std::string> fileAnswers;   // answered first, one per request, before fileAnswer
    std::string directoryAnswer;
    int confirms = 0, informs = 0, fileRequests = 0;
    std::string lastTitle, lastText;
    FileDialogRequest lastFileRequest;
    std::string lastDirectoryStart;

    bool confirm(const std::string& title, const std::string& text) override
    {
        ++confirms;
        lastTitle = title;
        lastText = text;
        return confirmAnswer;
    }
    void inform(const std::string& title, const std::string& text) override
    {
        ++informs;
        lastTitle = title;
        lastText = text;
    }
    std::string chooseFile(const FileDialogRequest& request) override
    {
        ++fileRequests;
        lastFileRequest = request;
        if (!fileAnswers.empty()) {
            std::string a = fileAnswers.front();
            fileAnswers.pop_front();
            return a;
        }
        return fileAnswer;
    }
    std::string chooseDirectory(const std::string& title, const std::string& start) override
    {
        lastTitle = title;
        lastDirectoryStart = start;
        return directoryAnswer;
    }
};
