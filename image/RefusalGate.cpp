#include "image/RefusalGate.h"

#include <utility>

CRefusalGate::Showing::Showing(CRefusalGate& gate) : m_gate(&gate) {
    gate.m_showing = true;
}

CRefusalGate::Showing::Showing(Showing&& other) noexcept : m_gate(std::exchange(other.m_gate, nullptr)) {}

CRefusalGate::Showing::~Showing() {
    if (m_gate)
        m_gate->m_showing = false;
}

std::optional<CRefusalGate::Showing> CRefusalGate::Admit(const QByteArray& offer) {
    const bool sameOffer = !offer.isEmpty() && offer == m_last_offer;
    m_last_offer = offer;
    if (m_showing || sameOffer)
        return std::nullopt;
    return Showing(*this);
}
