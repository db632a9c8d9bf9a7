// Which refusals of clipboard offers the gate lets through, over sequences of offers as the window
// meets them: announced again, copied while a box is open, after a picture was taken.
#include "image/RefusalGate.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

enum class Action {
    Refuse, // an offer is refused; the box, if shown, stays open until Close
    Close,  // the box on screen is answered
    Take,   // the clipboard brings something that is not refused
};

struct Step {
    Action action;
    const char* offer = "";
    bool shown = false;
};

struct GateCase {
    const char* name;
    std::vector<Step> steps;
};

constexpr Action Refuse = Action::Refuse;
const Step Close{Action::Close};
const Step Take{Action::Take};

const GateCase gateCases[] = {
    {"SameOfferAnnouncedAgain", {{Refuse, "a", true}, Close, {Refuse, "a", false}, {Refuse, "a", false}}},
    {"OtherOffersWhileTheBoxIsOpen",
     {{Refuse, "a", true}, {Refuse, "b", false}, {Refuse, "c", false}, Close, {Refuse, "d", true}}},
    {"OfferHeldBackWhileOpenIsNotShownAfterwards",
     {{Refuse, "a", true}, {Refuse, "b", false}, Close, {Refuse, "b", false}}},
    {"TakenPictureMakesTheSameOfferNews", {{Refuse, "a", true}, Close, Take, {Refuse, "a", true}}},
    {"TakenPictureWhileOpenLetsNoBoxThrough",
     {{Refuse, "a", true}, Take, {Refuse, "b", false}, Close, Take, {Refuse, "b", true}}},
    {"OfferBetweenSameOnesIsNews",
     {{Refuse, "a", true}, Close, {Refuse, "b", true}, Close, {Refuse, "a", true}}},
    {"OffersThatCannotBeToldApart", {{Refuse, "", true}, Close, {Refuse, "", true}, {Refuse, "", false}}},
};

void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.name;
}

class GateCases : public testing::TestWithParam<GateCase> {};

TEST_P(GateCases, ShowsWhatTheRuleLetsThrough) {
    CRefusalGate gate;
    std::optional<CRefusalGate::Showing> open;
    int index = 0;
    for (const Step& step : GetParam().steps) {
        ++index;
        switch (step.action) {
        case Action::Refuse: {
            std::optional<CRefusalGate::Showing> admitted = gate.Admit(step.offer);
            EXPECT_EQ(admitted.has_value(), step.shown)
                << "step " << index << ", offer \"" << step.offer << '"';
            if (admitted) {
                ASSERT_FALSE(open) << "step " << index << ": a second box while one is open";
                open.emplace(std::move(*admitted));
            }
            break;
        }
        case Action::Close:
            ASSERT_TRUE(open) << "step " << index << ": no box to close";
            open.reset();
            break;
        case Action::Take:
            gate.Forget();
            break;
        }
        EXPECT_EQ(gate.showing(), open.has_value()) << "step " << index;
    }
}

INSTANTIATE_TEST_SUITE_P(, GateCases, testing::ValuesIn(gateCases),
                         [](const testing::TestParamInfo<GateCase>& info) { return info.param.name; });

} // namespace
