// The About box: a message box without owner on a thread of its own, so the main window and the
// camera link go on working while it is shown.

#include "MainWindow.h"

#include "ProductInfo.h"

#include <string>

void MainWindow::showAbout() {
    IMessageBox* box = aboutBox.load();
    if (box == nullptr)
        return;
    box->setTitle(std::string(productName) + " - About");
    box->show(std::string(productName) + ", v" + versionText + "\n" + releaseDate,
              IMessageBox::okButton | IMessageBox::informationIcon | IMessageBox::defButton1 |
                  IMessageBox::moveable);
    delete box;
    aboutBox.store(nullptr);
    setFocus();
}
