// The shared configuration files of the AWS command-line tools, as the storage dialog's Import reads
// them: one input serves as both the credentials and the config file.
#include "settings/AwsProfile.h"
#include "settings/StorageNames.h"

#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const AwsSections sections = ParseAwsIni(text);
    const QStringList names = AwsProfileNamesIn(sections, sections);
    for (const QString& name : names) {
        AwsProfile profile;
        // A profile that cannot be used is refused with a message: that is an expected end.
        if (AwsProfileIn(sections, sections, name, profile).IsError())
            continue;
        // The storage dialog takes only an endpoint it can connect to.
        FUZZ_CHECK(profile.server.isEmpty() || IsEndpoint(profile.server));
        StorageForm form;
        ImportAwsProfile(profile, form);
    }
    return 0;
}
