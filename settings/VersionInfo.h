#pragma once

#include "base/WebAddress.h"
#include "settings/Settings.h"

#include <QString>

// Reads the version-information file: the announced version, three addresses and a message. The
// addresses and the message go into the record; sections after a missing tag leave it unchanged.
double ParseVersionInfo(const QString& text, Settings& settings);

// Breaks the lines of a text at spaces so that none is longer than width where a space allows;
// every output line ends with CR LF.
QString WrapText(const QString& text, int width);

// The decimal number at the start of a text (white space, sign, digits, decimal point, exponent),
// read the same in every locale; 0 when there is none.
double LeadingDecimal(const QString& text);
