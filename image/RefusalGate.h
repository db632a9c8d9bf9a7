#pragma once

#include <QByteArray>

#include <optional>

// Which refusals of clipboard offers reach the user. A program may copy pictures faster than anyone
// answers a box, and the window system may announce one copy more than once: so while a refusal is on
// screen no other is shown, and an offer is refused once however often it comes. The offers are told
// apart by their keys (ClipboardOfferKey); an empty key is an offer that cannot be told from another,
// such as one whose transfer failed, and is news each time.
class CRefusalGate {
public:
    // Held while an admitted refusal is on screen.
    class Showing {
    public:
        Showing(Showing&& other) noexcept;
        Showing(const Showing&) = delete;
        Showing& operator=(const Showing&) = delete;
        Showing& operator=(Showing&&) = delete;
        ~Showing();

    private:
        friend class CRefusalGate;
        explicit Showing(CRefusalGate& gate);
        CRefusalGate* m_gate;
    };

    // A refusal of offer to show, or none where one is on screen or offer is the last refused. The
    // offer counts as refused either way: a refusal held back while a box is open is not shown later
    // when its copy is announced again.
    std::optional<Showing> Admit(const QByteArray& offer);
    // The clipboard brought something that was not refused: the next refusal is news, even of the
    // offer refused before it.
    void Forget() { m_last_offer.clear(); }
    bool showing() const { return m_showing; }

private:
    QByteArray m_last_offer;
    bool m_showing = false;
};
