#pragma once

#include "publish/PublishedPicture.h"

#include <QString>

// The img element that shows an uploaded picture at its size.
QString BuildImgTag(const PublishedPicture& picture);

// A fragment wrapped in an "HTML Format" document, whose header gives the character offsets of the
// document and of the fragment.
QString BuildHtmlFormat(const QString& fragment);
// The picture's img element in such a document.
QString BuildHtmlFormat(const PublishedPicture& picture);
