#pragma once

#include "settings/StorageForm.h"

#include <ostream>

// Failure output that names every field, so that a row's difference shows.
inline void PrintTo(const StorageAccount& a, std::ostream* out) {
    const StorageOptions& o = a.options;
    *out << "{server=" << a.server.toStdString() << " bucket=" << a.bucket.toStdString()
         << " accessKey=" << a.accessKey.toStdString() << " region=" << o.region.toStdString()
         << " signature=" << o.signature << " https=" << o.https << " pathStyle=" << o.pathStyle
         << " publicAcl=" << o.publicAcl << " publicUrlBase=" << a.publicUrlBase.toStdString()
         << " optionsStored=" << a.optionsStored << '}';
}

inline void PrintTo(const StorageForm& form, std::ostream* out) {
    PrintTo(form.account, out);
    *out << " secretKey=" << form.secretKey.toStdString();
}
