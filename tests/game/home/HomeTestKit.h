// What several home-area suites check alike.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Director.h"
#include "Node.h"

namespace home_test {

// The node's box, in world points, is the whole window (an overlay that takes every touch of it).
inline ::testing::AssertionResult coversWindow(const eng::Node* node) {
    if (!node) return ::testing::AssertionFailure() << "no node";
    const eng::Vec2 low = node->convertToWorldSpace(eng::Vec2(0, 0));
    const eng::Vec2 high = node->convertToWorldSpace(eng::Vec2(node->getContentSize().width, node->getContentSize().height));
    const eng::Size window = eng::Director::getInstance()->getWinSize();
    auto near = [](float a, float b) { return a > b - 0.01f && a < b + 0.01f; };
    if (near(low.x, 0) && near(low.y, 0) && near(high.x, window.width) && near(high.y, window.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "its box (" << low.x << "," << low.y << ")-(" << high.x << "," << high.y
                                         << "), the window " << window.width << " x " << window.height;
}

} // namespace home_test
