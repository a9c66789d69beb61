#pragma once
// The root of a screen. Its content size is the window size; it ignores the anchor point for its position.
#include "Node.h"

namespace eng {

class Scene : public Node {
public:
    static Scene* create();
    Scene();
    bool init() override;
    std::string getDescription() const override { return "Scene"; }
    // True for scenes that animate the change from one scene to another.
    virtual bool isTransition() const { return false; }
};

} // namespace eng
