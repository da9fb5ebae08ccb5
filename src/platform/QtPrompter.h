// Prompter over QMessageBox and QFileDialog.
#pragma once
#include "platform/Prompter.h"

class QWidget;

class QtPrompter : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : m_parent(parent) {}
    bool confirm(const std::string& title, const std::string& text) override;
    bool warnYesNo(const std::string& title, const std::string& text) override;
    void inform(const std::string& title, const std::string& text) override;
    std::string chooseFile(const FileDialogRequest& request) override;
    std::string chooseDirectory(const std::string& title, const std::string& start) override;

private:
    QWidget* m_parent;
};
