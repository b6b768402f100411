/*
 * Collects the screen rectangles on the main thread, flipping Qt's top-down coordinates against
 * one shared desktop height.
 */
#include "IDesktop.h"

#include "qt/MainThread.h"
#include "qt/WindowData.h"

#include <QGuiApplication>
#include <QScreen>

std::vector<IRectangle> IDesktop::screenRects() {
    ensureApplication();
    std::vector<IRectangle> result;
    runOnMainThread([&] {
        QScreen* primary = QGuiApplication::primaryScreen();
        // Without a primary screen the result stays empty, and no height is asked for.
        if (!primary)
            return;
        const int height = desktopHeight();
        result.push_back(fromQtRect(primary->geometry(), height));
        for (QScreen* screen : QGuiApplication::screens())
            if (screen != primary)
                result.push_back(fromQtRect(screen->geometry(), height));
    });
    return result;
}
