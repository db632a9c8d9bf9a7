#pragma once

#include <QString>

// A new GUID as 32 lower-case hex digits, in the order of its usual written form without the braces
// and dashes; empty when no GUID can be made. Names made from it need no escaping anywhere: in a file
// name, an object key or a URL.
QString NewGuidHex();
