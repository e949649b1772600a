/*
 * Keeps a tree of scene objects in which each parent owns its children, with two results cached
 * per object: whether it is active in the hierarchy and its world placement. Activity is pushed
 * down the tree as soon as a flag or a parent changes, while placement is only marked dirty and
 * worked out when next read. Edits also tell the scene which of its own derived data went stale.
 */
#include "platform/GameObject.h"

#include "platform/Log.h"
#include "platform/Scene.h"

#include <algorithm>

namespace bf {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::SetLayer(std::string layer) {
    layer_ = std::move(layer);
    scene_->MarkQueriesStale();
}

void GameObject::SetDrawOrder(int order) {
    drawOrder_ = order;
    scene_->MarkQueriesStale();
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    scene_->MarkActivityStale();
    // A root has no parent to hide it, so its own flag alone decides.
    RefreshActivity(parent_ == nullptr || parent_->activeInHierarchy_);
}

// The flags of the whole subtree settle before the first component step runs, so a step never sees
// a half-updated tree. Until the scene has started, only the flags change here.
void GameObject::RefreshActivity(bool parentActive) {
    std::vector<Component*> shown;
    std::vector<Component*> hidden;
    UpdateActiveInHierarchy(parentActive, shown, hidden);
    if (!scene_->Started()) {
        return;
    }
    // A step may show or hide other objects, so each component's state is looked at again.
    for (auto* component : hidden) {
        scene_->HideComponent(*component);
    }
    for (auto* component : shown) {
        scene_->ShowComponent(*component);
    }
}

void GameObject::UpdateActiveInHierarchy(bool parentActive, std::vector<Component*>& shown,
                                         std::vector<Component*>& hidden) {
    // A destroyed object stays inactive whatever its own flag or its parent says. With the parent
    // shown but activeSelf_ false, the result is still false, so such a child enters neither list.
    const bool now = parentActive && activeSelf_ && !destroyed_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        for (auto& component : components_) {
            (now ? shown : hidden).push_back(component.get());
        }
    }
    for (auto* child : childList_) {
        child->UpdateActiveInHierarchy(now, shown, hidden);
    }
}

GameObject& GameObject::CreateChild(std::string name) {
    auto child = std::make_unique<GameObject>(*scene_, std::move(name));
    GameObject& created = *child;
    created.parent_ = this;
    // The child's own flag starts true, so the parent's state is its state. It has no components
    // yet, hence no show step to run.
    created.activeInHierarchy_ = activeInHierarchy_;
    children_.push_back(std::move(child));
    // childList_ mirrors children_ in the same order without owning; both must change together.
    childList_.push_back(&created);
    scene_->MarkOrderStale();
    return created;
}

// Hands ownership to the caller, or returns null when the object is not a direct child. The
// pointer is moved out before the erase, which would otherwise destroy the child.
std::unique_ptr<GameObject> GameObject::DetachChild(GameObject& child) {
    auto found =
        std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == &child; });
    if (found == children_.end()) {
        return nullptr;
    }
    auto owned = std::move(*found);
    children_.erase(found);
    std::erase(childList_, &child);
    child.parent_ = nullptr;
    return owned;
}

void GameObject::SetParent(GameObject& parent) {
    if (parent_ == &parent) {
        return;
    }
    // The walk starts at the new parent itself, so it also catches an object being moved under
    // itself. A cycle would make the recursive walks endless.
    for (const GameObject* p = &parent; p != nullptr; p = p->parent_) {
        if (p == this) {
            throw std::logic_error("cannot move " + name_ + " below itself");
        }
    }
    auto owned = parent_->DetachChild(*this);
    parent_ = &parent;
    parent.children_.push_back(std::move(owned));
    parent.childList_.push_back(this);
    MarkTransformDirty();
    scene_->MarkOrderStale();
    RefreshActivity(parent.activeInHierarchy_);
}

GameObject* GameObject::Find(std::string_view name) const {
    // For "Panel/Title", Panel must be a direct child, while Title is then searched at any depth
    // below it. If one Panel lacks a Title, the next child of that name is tried.
    if (const auto slash = name.find('/'); slash != std::string_view::npos) {
        const auto head = name.substr(0, slash);
        for (auto* child : childList_) {
            if (child->name_ == head) {
                if (auto* found = child->Find(name.substr(slash + 1))) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    for (auto* child : childList_) {
        if (child->name_ == name) {
            return child;
        }
        if (auto* found = child->Find(name)) {
            return found;
        }
    }
    return nullptr;
}

void GameObject::SetLocalPosition(Vector3 position) {
    localPosition_ = position;
    MarkTransformDirty();
}

void GameObject::SetLocalRotation(Vector3 eulerDegrees) {
    localRotation_ = eulerDegrees;
    MarkTransformDirty();
}

void GameObject::SetLocalScale(Vector3 scale) {
    localScale_ = scale;
    MarkTransformDirty();
}

// A dirty object has only dirty descendants, because reading a placement first refreshes every
// ancestor. That is why the descent can stop at an object already dirty.
void GameObject::MarkTransformDirty() {
    if (!worldDirty_) {
        worldDirty_ = true;
        for (auto* child : childList_) {
            child->MarkTransformDirty();
        }
    }
    scene_->MarkQueriesStale();
}

const Affine& GameObject::LocalToWorld() const {
    if (worldDirty_) {
        // Without rotation the local transform is only a scale and an offset, so building and
        // multiplying a full one is skipped.
        if (parent_ != nullptr && localRotation_ == Vector3{}) {
            world_ = parent_->LocalToWorld().ThenScaleAndMove(localScale_, localPosition_);
        } else {
            const Affine local = Affine::FromTRS(localPosition_, localRotation_, localScale_);
            world_ = parent_ ? parent_->LocalToWorld() * local : local;
        }
        worldDirty_ = false;
    }
    return world_;
}

// Converts the scene point into the parent's space: under an unrotated parent at x 10 with scale
// 2, scene x 14 becomes local x 2.
void GameObject::SetPosition(Vector3 position) {
    SetLocalPosition(parent_ ? parent_->LocalToWorld().Inverse(position) : position);
}

Vector3 GameObject::Rotation() const {
    Vector3 sum = localRotation_;
    for (const GameObject* p = parent_; p != nullptr; p = p->parent_) {
        sum = sum + p->localRotation_;
    }
    return sum;
}

Vector3 GameObject::LossyScale() const {
    Vector3 product = localScale_;
    for (const GameObject* p = parent_; p != nullptr; p = p->parent_) {
        product = Scale(product, p->localScale_);
    }
    return product;
}

// Only leaves marks with the scene; no component step runs here, even on an active object.
void GameObject::Attach(std::unique_ptr<Component> component) {
    component->object_ = this;
    components_.push_back(std::move(component));
    scene_->MarkOrderStale();
    scene_->MarkLifecycleDue();
}

int GameObject::SendMessageDown(std::string_view name, const std::any& argument) {
    const int delivered = DeliverDown(name, argument);
    if (delivered == 0) {
        scene_->GetLog().Write("SendMessage " + std::string(name) + " to " + name_ + " has no receiver");
    }
    return delivered;
}

// Activity is tested for children only, so a message sent straight to an inactive object still
// reaches its components.
int GameObject::DeliverDown(std::string_view name, const std::any& argument) {
    int delivered = 0;
    // Copies of the lists: a handler may add objects or components.
    const auto components = [&] {
        std::vector<Component*> list;
        for (auto& c : components_) {
            list.push_back(c.get());
        }
        return list;
    }();
    for (auto* component : components) {
        delivered += component->Deliver(name, argument);
    }
    // Copied after this object's components have run, so a child they just created is included.
    const auto children = childList_;
    for (auto* child : children) {
        if (child->activeInHierarchy_) {
            delivered += child->DeliverDown(name, argument);
        }
    }
    return delivered;
}

void SetShown(GameObject* object, bool shown) {
    if (object != nullptr) {
        object->SetActive(shown);
    }
}

} // namespace bf
