#include "qt/PanelCacheStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// An entry field repaints its whole panel for every change of its text, and a status line
// fed from a transfer changes many times a second; painting the panel's rounded, antialiased
// frame cost several times what the text does. The panel depends only on what the key holds,
// so it is drawn once per size and state and copied afterwards: the same pixels, cheaper.
class PanelCacheStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (element != PE_PanelLineEdit || frame == nullptr || option->rect.isEmpty() ||
            painter->transform().type() > QTransform::TxTranslate) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const qreal ratio = painter->device()->devicePixelRatio();
        const QString key = QString::asprintf(
            "zotra-panel-%d-%d-%u-%llu-%d-%d-%d-%d-%g", option->rect.width(), option->rect.height(),
            static_cast<unsigned>(option->state),
            static_cast<unsigned long long>(option->palette.cacheKey()), frame->lineWidth,
            frame->midLineWidth, static_cast<int>(frame->features),
            static_cast<int>(option->direction), ratio);
        QPixmap panel;
        if (!QPixmapCache::find(key, &panel)) {
            panel = QPixmap(option->rect.size() * ratio);
            panel.setDevicePixelRatio(ratio);
            panel.fill(Qt::transparent);
            QStyleOptionFrame origin(*frame);
            origin.rect = QRect(QPoint(0, 0), option->rect.size());
            QPainter panelPainter(&panel);
            QProxyStyle::drawPrimitive(element, &origin, &panelPainter, widget);
            panelPainter.end();
            QPixmapCache::insert(key, panel);
        }
        painter->drawPixmap(option->rect.topLeft(), panel);
    }
};

} // namespace

QStyle* makePanelCacheStyle() {
    // Around a fresh copy of the style in use, so that a style chosen by the environment stays.
    return new PanelCacheStyle(QStyleFactory::create(QApplication::style()->name()));
}
