#pragma once
// The main window as the modem dialogue sees it: the trace, the cursor, the
// three toolbar items, the message boxes, the title and the texts by key.

#include "link/link_view.h"

namespace vandrel::ui {

class TfrmMain;

class WindowLinkView final : public link::LinkView {
public:
    explicit WindowLinkView(TfrmMain& window) : window_(window) {}
    ~WindowLinkView() override;

    QString text(const char* key) const override;
    void appendTrace(const QString& line) override;
    void setBusyCursor(bool busy) override;
    void setMenu(bool read, bool save, bool defaults) override;
    void showError(const QString& message) override;
    void showInfoAtPointer(const QString& message) override;
    bool askYesNo(const QString& message) override;
    // In the window's title, after its own text.
    void showSearch(const QString& status) override;

    bool busy() const { return busy_; }

private:
    TfrmMain& window_;
    bool busy_ = false;
    QString searchSuffix_;
};

} // namespace vandrel::ui
