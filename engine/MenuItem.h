#pragma once
// Items of a Menu. A MenuItem is a node with an enabled flag, a selected state and a callback that
// receives the item. MenuItemSprite shows one of three images (normal, selected, disabled), each a
// child of the item placed at its origin; the item takes the size of the normal image. Nodes added
// to an image (a label, a badge) show and hide with it.
#include <functional>
#include <string>

#include "Node.h"

namespace eng {

using MenuCallback = std::function<void(Ref* sender)>;

class MenuItem : public Node {
public:
    static MenuItem* create(const MenuCallback& callback = nullptr);
    bool initWithCallback(const MenuCallback& callback);

    // Runs the callback with this item, when the item is enabled. The item is kept alive while the
    // callback runs, so the callback may remove the item (or its whole screen).
    virtual void activate();
    virtual void selected();     // the finger is on the item
    virtual void unselected();   // the finger left it, or the touch ended or was cancelled
    bool isSelected() const { return _selected; }

    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }

    void setCallback(const MenuCallback& callback) { _callback = callback; }

    // True when the point, given in world coordinates, lies on the item (edges included).
    bool containsWorldPoint(const Vec2& world) const;
    std::string getDescription() const override { return "MenuItem"; }

protected:
    MenuCallback _callback;
    bool _enabled = true;
    bool _selected = false;
};

class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normal, Node* selected, const MenuCallback& callback = nullptr);
    static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled,
                                  const MenuCallback& callback = nullptr);
    bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, const MenuCallback& callback);

    // Replacing an image keeps the item's position, tag, callback and state. Null clears the
    // selected or disabled image (the normal image then stands in for it); a null normal image is
    // refused.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);
    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }

    void selected() override;
    void unselected() override;
    void setEnabled(bool enabled) override;

    // The image shown now.
    Node* getShownImage() const;
    std::string getDescription() const override { return "MenuItemSprite"; }

private:
    void replaceImage(Node*& slot, Node* image, int z);
    void updateImagesVisibility();
    Node* _normalImage = nullptr;     // children of the item; not retained beyond that
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;
};

// The same with images made from picture files (looked up through the search order).
class MenuItemImage : public MenuItemSprite {
public:
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const MenuCallback& callback = nullptr);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, const MenuCallback& callback = nullptr);
    bool initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                       const std::string& disabledFile, const MenuCallback& callback);
};

} // namespace eng
