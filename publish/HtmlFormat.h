#pragma once

#include <QString>

// The img element that points at an uploaded picture.
QString BuildImgTag(const QString& url, int width, int height);

// The element wrapped in an "HTML Format" document, whose header gives the character offsets of the
// document and of the fragment.
QString BuildHtmlFormat(const QString& imgTag);
