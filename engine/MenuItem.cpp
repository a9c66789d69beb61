/*
 * Builds the pressable nodes that a Menu drives. Creation goes through createWith to an init
 * method, and the sprite and picture-file inits each end by calling the init of the class they
 * extend. The enabled and selected flags live in the base class; the sprite item overrides the
 * methods that set them, so that a change also picks the visible image again. Images are children
 * of the item and the slots hold plain pointers to them, so a slot and the child list have to
 * change together, which replaceImage takes care of.
 */
#include "MenuItem.h"

#include <new>

#include "Log.h"
#include "Sprite.h"

namespace eng {

// ---- MenuItem ----

MenuItem* MenuItem::create(const MenuCallback& callback) {
    return createWith(new (std::nothrow) MenuItem(), &MenuItem::initWithCallback, callback);
}

bool MenuItem::initWithCallback(const MenuCallback& callback) {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _enabled = true;
    _selected = false;
    return true;
}

void MenuItem::activate() {
    // Calling an empty std::function throws, so an item without a callback does nothing here.
    if (!_enabled || !_callback) return;
    // The callback may remove this item or its screen: keep both alive until it returns.
    MenuCallback callback = _callback;
    retain();
    // Runs the local copy: a callback that calls setCallback on this item would otherwise destroy
    // the function it is running in.
    callback(this);
    release();
}

void MenuItem::selected() { _selected = true; }
void MenuItem::unselected() { _selected = false; }

void MenuItem::setEnabled(bool enabled) { _enabled = enabled; }

bool MenuItem::containsWorldPoint(const Vec2& world) const {
    // Going through node space makes the test follow rotation and scale of the item and its
    // ancestors. With size 100x40, a centred anchor and position (200,100) under an untransformed
    // parent, world (250,120) becomes local (100,40) and still counts as inside.
    Vec2 local = convertToNodeSpace(world);
    const Size& size = getContentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= size.width && local.y <= size.height;
}

// ---- MenuItemSprite ----

namespace {
// Equal z-orders do not clash because one image is visible at a time. Being 0, they draw an image
// after the item itself and above z 0 children added earlier.
constexpr int kNormalZ = 0;
constexpr int kSelectedZ = 0;
constexpr int kDisabledZ = 0;
} // namespace

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, const MenuCallback& callback) {
    return create(normal, selected, nullptr, callback);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled,
                                       const MenuCallback& callback) {
    return createWith(new (std::nothrow) MenuItemSprite(), &MenuItemSprite::initWithNormalSprite, normal,
                      selected, disabled, callback);
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                          const MenuCallback& callback) {
    if (!normal) {
        log("MenuItemSprite: no normal image");
        return false;
    }
    // The base init sets the flags that choose the shown image, so it runs before the first image
    // is placed.
    if (!MenuItem::initWithCallback(callback)) return false;
    setNormalImage(normal);
    setSelectedImage(selected);
    setDisabledImage(disabled);
    return true;
}

void MenuItemSprite::replaceImage(Node*& slot, Node* image, int z) {
    if (slot == image) return;
    if (image) {
        if (image->getParent()) {
            log("MenuItemSprite: an image that already has a parent was moved into the item");
            // Leaving the old parent may drop the last reference; this one carries the image over
            // to addChild. Cleanup is off so that its actions and schedules survive the move.
            image->retain();
            image->removeFromParentAndCleanup(false);
            addChild(image, z);
            image->release();
        } else {
            addChild(image, z);
        }
        // Puts the image's lower left corner on the item's origin, so the normal image covers
        // exactly the item's content rectangle when unscaled.
        image->setAnchorPoint(Vec2(0, 0));
        image->setPosition(Vec2(0, 0));
    }
    if (slot) removeChild(slot, true);
    slot = image;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (!image) {
        log("MenuItemSprite: refused a null normal image");
        return;
    }
    replaceImage(_normalImage, image, kNormalZ);
    // Runs even when the same image is passed again, so that call picks up a changed image size.
    setContentSize(image->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    replaceImage(_selectedImage, image, kSelectedZ);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    replaceImage(_disabledImage, image, kDisabledZ);
    updateImagesVisibility();
}

Node* MenuItemSprite::getShownImage() const {
    // Disabled wins over selected: an item that is both, with no disabled image, shows the normal
    // one.
    if (!_enabled) return _disabledImage ? _disabledImage : _normalImage;
    if (_selected) return _selectedImage ? _selectedImage : _normalImage;
    return _normalImage;
}

void MenuItemSprite::updateImagesVisibility() {
    Node* shown = getShownImage();
    for (Node* image : {_normalImage, _selectedImage, _disabledImage})
        if (image) image->setVisible(image == shown);
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    updateImagesVisibility();
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
    // The selected flag is left alone, so an item enabled again while still selected returns to
    // its selected image.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// ---- MenuItemImage ----

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const MenuCallback& callback) {
    return create(normalFile, selectedFile, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, const MenuCallback& callback) {
    return createWith(new (std::nothrow) MenuItemImage(), &MenuItemImage::initWithFiles, normalFile,
                      selectedFile, disabledFile, callback);
}

bool MenuItemImage::initWithFiles(const std::string& normalFile, const std::string& selectedFile,
                                  const std::string& disabledFile, const MenuCallback& callback) {
    Sprite* normal = Sprite::create(normalFile);
    if (!normal) return false;   // Sprite::create has logged the name
    // A missing or unloadable selected or disabled picture leaves a null slot, which the normal
    // image covers; only the normal picture is required.
    Sprite* selected = selectedFile.empty() ? nullptr : Sprite::create(selectedFile);
    Sprite* disabled = disabledFile.empty() ? nullptr : Sprite::create(disabledFile);
    return initWithNormalSprite(normal, selected, disabled, callback);
}

} // namespace eng
