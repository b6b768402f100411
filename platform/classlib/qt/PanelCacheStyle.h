#pragma once

// The application's style: the platform's own, with entry-field panels drawn from a pixmap cache.

class QStyle;

// A new style around the one the application would use; the application takes ownership.
QStyle* makePanelCacheStyle();
