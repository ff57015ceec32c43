/*
 * Checks the window's lattice as QJellyBox builds and ticks it, and the single-node step
 * JBNode::animate on its own. The box tests make a box through stillBox, so its timer never fires
 * by itself, then tick it by emitting the timer's timeout and read nodes back by slot. The
 * NodeStep tests instead point the shared JBCanvas at a canvas owned by the fixture and zero the
 * shared xang and yang before each test. Every comparison of coordinates is bit for bit.
 */
#include "canvas.h"
#include "jbnode.h"
#include "lattice.h"
#include "measures.h"
#include "qjellybox.h"
#include "shared_state.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace {

void expectSame(dddcoord expected, dddcoord actual)
{
    // Bit patterns are compared rather than values, so 0.0 and -0.0 count as different, which a
    // plain EXPECT_EQ on doubles would let pass.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(expected.x), std::bit_cast<std::uint64_t>(actual.x));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(expected.y), std::bit_cast<std::uint64_t>(actual.y));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(expected.z), std::bit_cast<std::uint64_t>(actual.z));
}

std::vector<const JBNode*> partners(const JBNode* node)
{
    std::vector<const JBNode*> result;
    // Walks the singly linked list from its head in list order, keeping duplicates, so a doubled
    // spring shows its partner twice; a node with no couplings gives an empty vector.
    for (const JBCoupling* c = node->couplings; c != nullptr; c = c->next)
        result.push_back(c->partner);
    return result;
}

// One tick of the window: every node, then the repaint, in connection order.
void tick(QJellyBox& box, int times = 1)
{
    // invokeMethod on the signal's name emits it directly in this thread, so each tick finishes
    // before the next and no event loop is needed; times of zero ticks nothing.
    for (int t = 0; t < times; ++t)
        QMetaObject::invokeMethod(box.tickTimer(), "timeout");
}

// A box whose timer stays still, so the test alone decides when it ticks.
std::unique_ptr<QJellyBox> stillBox()
{
    auto box = std::make_unique<QJellyBox>();
    // Stopped straight after construction, before any event loop can run, so no timeout has fired
    // on its own.
    box->tickTimer()->stop();
    return box;
}

JBNodeTable tableOf(const QJellyBox& box)
{
    // Value-initialised, so every slot outside the lattice stays null and only the lattice slots
    // hold nodes.
    JBNodeTable table{};
    for (int slot : latticeSlots)
        table[slot] = box.node(slot);
    return table;
}

// Nodes on a private canvas, for steps of one or two nodes.
class NodeStep : public testing::Test {
protected:
    void SetUp() override
    {
        // New nodes land on this canvas, and dotPos depends on the angles, which other tests leave
        // behind.
        JBCanvas = &canvas;
        xang = 0;
        yang = 0;
    }
    // Cleared so that no later test sees a pointer to this fixture's destroyed canvas.
    void TearDown() override { JBCanvas = nullptr; }

    JBNode* nodeAt(dddcoord pos, dddcoord vel = null)
    {
        JBNode* node = new JBNode;  // the canvas owns it
        node->pos = pos;
        node->vel = vel;
        return node;
    }

    Canvas canvas;
};

}  // namespace

TEST(LatticeAssembly, FillsExactlyTheSlotsWhoseDigitsAreLatticeIndices)
{
    const auto box = stillBox();
    int filled = 0;
    for (int slot = 0; slot < 1000; ++slot) {
        // The slot's three decimal digits are i, j and k: slot 342 is i = 3, j = 4, k = 2,
        // expected at (500, 475, 700).
        const int i = slot / 100, j = slot / 10 % 10, k = slot % 10;
        const bool inLattice = i < 5 && j < 5 && k < 5;
        ASSERT_EQ(inLattice, box->node(slot) != nullptr) << "slot " << slot;
        if (!inLattice)
            continue;
        ++filled;
        expectSame({200.0 + 100 * i, 75.0 + 100 * j, 500.0 + 100 * k}, box->node(slot)->pos);
        expectSame(null, box->node(slot)->vel);
        EXPECT_EQ(1.0, box->node(slot)->mass);
        EXPECT_EQ(QPointF(100, 100), box->node(slot)->dotPos());
    }
    EXPECT_EQ(125, filled);
    // Every dot pink, where it was made, until the first tick.
    EXPECT_EQ(qRgb(255, 50, 100), JBCanvas->toImage().pixel(100, 100));
}

TEST(LatticeAssembly, JoinsEveryNodeToEachOfItsNeighboursOnce)
{
    // Corners have 3 springs, edges 4, faces 5, the inside 6: 300 springs, 600 records.
    const auto box = stillBox();
    int records = 0;
    for (int slot : latticeSlots) {
        const int i = slot / 100, j = slot / 10 % 10, k = slot % 10;
        std::multiset<const JBNode*> neighbours;
        // d is -1 then +1, giving the six axis neighbours; those with any index outside 0 to
        // latticeSize - 1 are dropped, so corners keep three.
        for (int d = -1; d <= 1; d += 2)
            for (const auto& [ni, nj, nk] : {std::tuple{i + d, j, k}, {i, j + d, k}, {i, j, k + d}})
                if (std::min({ni, nj, nk}) >= 0 && std::max({ni, nj, nk}) < latticeSize)
                    neighbours.insert(box->node(nodeIndex(ni, nj, nk)));
        const std::vector<const JBNode*> joined = partners(box->node(slot));
        // Multisets compare with their counts, so a spring made twice or a missing one fails here.
        EXPECT_EQ(neighbours, std::multiset<const JBNode*>(joined.begin(), joined.end())) << "slot " << slot;
        for (const JBCoupling* c = box->node(slot)->couplings; c != nullptr; c = c->next, ++records) {
            EXPECT_EQ(1.0, c->strength);
            EXPECT_EQ(90.0, c->length);
        }
    }
    EXPECT_EQ(600, records);
}

TEST(LatticeAssembly, StartsStretchedAtRest)
{
    const auto box = stillBox();
    const JBNodeTable table = tableOf(*box);
    EXPECT_EQ(15000.0, latticeEnergy(table));
    // The centre of mass is each axis's first coordinate plus 200, the mean of the five offsets 0
    // to 400.
    expectSame({400, 275, 700}, centreOfMass(table));
}

TEST(LatticeAssembly, FirstTickPullsTheCornerInwards)
{
    const auto box = stillBox();
    tick(*box);
    // Each of the corner's three springs lies along one axis and is stretched by 10, as in
    // SpringForceFollowsStretchAndMass where one such spring gives 1; the far corner mirrors it.
    expectSame({1, 1, 1}, box->node(nodeIndex(0, 0, 0))->vel);
    expectSame({-1, -1, -1}, box->node(nodeIndex(4, 4, 4))->vel);
    // Positions moved with the velocity from before the tick: not at all.
    expectSame({200, 75, 500}, box->node(nodeIndex(0, 0, 0))->pos);
}

TEST_F(NodeStep, WithoutCouplingsTheVelocityIsKept)
{
    JBNode* node = nodeAt({10, 20, 30}, {1, -2, 4});
    node->animate();
    expectSame({1, -2, 4}, node->vel);
    // The position advances by the velocity times 0.05 per step.
    expectSame({10 + 1 * 0.05, 20 + -2 * 0.05, 30 + 4 * 0.05}, node->pos);
}

TEST_F(NodeStep, SpringForceFollowsStretchAndMass)
{
    // Stretched by 10 it pulls, compressed by 10 it pushes; mass 2 halves the change.
    JBNode* a = nodeAt({0, 0, 0});
    JBNode* stretched = nodeAt({100, 0, 0});
    a->setCoupling(stretched, 1.0);
    a->animate();
    // The stretch of 10 pulls toward the partner on +x.
    expectSame({1, 0, 0}, a->vel);
    expectSame({0, 0, 0}, a->pos);  // advanced with the velocity from before the tick

    JBNode* b = nodeAt({0, 0, 0});
    JBNode* compressed = nodeAt({0, 80, 0});
    b->mass = 2.0;
    b->setCoupling(compressed, 1.0);
    b->animate();
    // Compressed by 10 at distance 80, the push is -1 at mass 1, halved by mass 2 to -0.5.
    expectSame({0, -0.5, 0}, b->vel);
}

TEST_F(NodeStep, SetCouplingAppendsOneRecordToEachList)
{
    JBNode* a = nodeAt({0, 0, 0});
    JBNode* b = nodeAt({100, 0, 0});
    JBNode* c = nodeAt({0, 100, 0});
    a->setCoupling(c, 2.0);
    b->setCoupling(a, 1.0);
    b->setCoupling(a, 1.0);  // no duplicate check: a second spring
    // Each call appends one record to both nodes' lists, at the end: a got c first, then b twice.
    EXPECT_EQ((std::vector<const JBNode*>{c, b, b}), partners(a));
    EXPECT_EQ((std::vector<const JBNode*>{a, a}), partners(b));
    EXPECT_EQ((std::vector<const JBNode*>{a}), partners(c));
    // The strength is stored on the partner's record as well.
    EXPECT_EQ(2.0, c->couplings->strength);

    b->animate();
    // Two springs to a, each stretched by 10 toward -x, add up to -2.
    expectSame({-2, 0, 0}, b->vel);
}

TEST_F(NodeStep, CoincidentEndsContributeNothing)
{
    JBNode* a = nodeAt({0, 0, 0});
    JBNode* twin = nodeAt({0, 0, 0});
    JBNode* far = nodeAt({100, 0, 0});
    a->setCoupling(twin, 1.0);
    a->setCoupling(far, 1.0);
    a->animate();
    // The twin at zero distance adds no pull and no NaN, leaving far's 1 alone.
    expectSame({1, 0, 0}, a->vel);
}

TEST_F(NodeStep, DisplayShowsThePositionOnEntry)
{
    JBNode* moving = nodeAt({200, 75, 500}, {1000, 0, 0});
    JBNode* stillHere = nodeAt({200, 75, 500});
    JBNode* stillThere = nodeAt({250, 75, 500});
    // Before any step the dot sits where every new node's dot is drawn.
    EXPECT_EQ(QPointF(100, 100), moving->dotPos());

    moving->animate();
    stillHere->animate();
    // After one step, moving is still drawn where it started, not 50 further on.
    EXPECT_EQ(stillHere->dotPos(), moving->dotPos());

    moving->animate();
    stillThere->animate();
    // The second step shows the position after the first, 200 + 1000 * 0.05 = 250, where
    // stillThere stands.
    EXPECT_EQ(stillThere->dotPos(), moving->dotPos());
    EXPECT_NE(stillHere->dotPos(), stillThere->dotPos());
}

TEST_F(NodeStep, PartnersSeeEachOtherAfterTheSameAdvance)
{
    // Stepped in either order, a pair ends in the same state to the last bit.
    auto run = [this](bool firstA) {
        JBNode* a = nodeAt({0, 0, 0}, {3, -1, 2});
        JBNode* b = nodeAt({95, 10, -5}, {-4, 0.5, 7});
        a->setCoupling(b, 1.0);
        // Fifty steps let any dependence on the order build up into differing bits; each run makes
        // fresh nodes on the same fixture canvas.
        for (int t = 0; t < 50; ++t) {
            (firstA ? a : b)->animate();
            (firstA ? b : a)->animate();
        }
        return std::pair{a, b};
    };
    const auto [a1, b1] = run(true);
    const auto [a2, b2] = run(false);
    expectSame(a1->pos, a2->pos);
    expectSame(a1->vel, a2->vel);
    expectSame(b1->pos, b2->pos);
    expectSame(b1->vel, b2->vel);
}

TEST(LatticeTick, TurningMovesOnlyTheDots)
{
    const auto plain = stillBox();
    const auto turned = stillBox();
    for (int t = 0; t < 40; ++t) {
        plain->setXAngle(0);
        plain->setYAngle(0);
        tick(*plain);
        turned->setXAngle(37 - t);
        // The turned box changes its angles every tick, alternating between 180 and -95 on y,
        // while the plain box stays straight.
        turned->setYAngle(t % 2 == 0 ? 180 : -95);
        tick(*turned);
    }
    int movedDots = 0;
    for (int slot : latticeSlots) {
        expectSame(plain->node(slot)->pos, turned->node(slot)->pos);
        expectSame(plain->node(slot)->vel, turned->node(slot)->vel);
        movedDots += plain->node(slot)->dotPos() != turned->node(slot)->dotPos();
    }
    // Every one of the 125 dots differs, while positions and velocities agree to the bit.
    EXPECT_EQ(125, movedDots);
}
