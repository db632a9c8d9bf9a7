/*
 * Joins folder and generated name without adding a separator, and labels failed conversions for
 * the user.
 */
#include "session/FileConversion.h"

#include "publish/FileNames.h"

QString NewConvertPath(const QString& convertFolder, OutputFormat format) {
    return convertFolder + NewConvertFileName(format);
}

void AddConvertContext(CError& error) {
    error.AddText(QStringLiteral("Convert image error."));
}
