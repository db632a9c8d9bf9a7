#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

struct wl_registry;
struct wl_seat;

// The two data-control protocols, ext and wlr, have the same requests and events under different
// names; this is the one view of them that the listener needs.

// A selection offered by another program: the types it can be had in, and the transfer of one of them.
class CSelectionOffer {
public:
    virtual ~CSelectionOffer() = default;
    // The MIME types in the order the source offered them.
    QStringList types;
    // Asks the source to write the data in mime to fd (the write end of a pipe) and close it; the
    // caller closes its own copy of fd afterwards.
    virtual void Receive(const QString& mime, int fd) = 0;
};

// What a seat's data device reports.
class CSelectionEvents {
public:
    virtual ~CSelectionEvents() = default;
    // A new clipboard selection; null when the clipboard is empty. The offer lives until the next one.
    virtual void OnSelection(CSelectionOffer* offer) = 0;
    // The device is gone (its seat went away); no more selections come.
    virtual void OnFinished() = 0;
};

enum class DataControlProtocol { Ext, Wlr };

// The interface name of each protocol's manager, as the registry announces it.
const char* ManagerInterfaceName(DataControlProtocol protocol);

// A bound data-control manager with the data device of one seat. Primary selections are dropped as
// they come.
class CDataControlDevice {
public:
    virtual ~CDataControlDevice() = default;
};

// Binds the manager announced as registryName at the newest version both sides know, and gets the
// data device of seat, which reports to events.
std::unique_ptr<CDataControlDevice> BindDataControl(DataControlProtocol protocol, wl_registry* registry,
                                                    std::uint32_t registryName, std::uint32_t version,
                                                    wl_seat* seat, CSelectionEvents& events);
