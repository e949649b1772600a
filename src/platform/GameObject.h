#pragma once

#include "platform/Component.h"
#include "platform/Math.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace bf {

class Scene;

// One object of the scene: a name, a layer, an active flag, a place in the hierarchy, a local
// position, rotation (Euler degrees about x, y and z) and scale, a draw order, and its components.
class GameObject {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // The layer name; scene queries can leave one layer out.
    const std::string& Layer() const { return layer_; }
    void SetLayer(std::string layer);

    // Draw order: higher values are drawn later, on top.
    int DrawOrder() const { return drawOrder_; }
    void SetDrawOrder(int order);

    // Active flag of this object alone, and whether it and every parent are active.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }

    // Shows or hides this object and everything below it, calling the components' steps at once.
    void SetActive(bool active);

    GameObject* Parent() const { return parent_; }
    const std::vector<GameObject*>& Children() const { return childList_; }

    // Creates an object under this one, at the end of its children; active, at the origin.
    GameObject& CreateChild(std::string name);

    // Moves this object under another parent (at the end), keeping its local placement.
    void SetParent(GameObject& parent);

    // The first object below this one (not itself) with this name, depth first; a name with "/"
    // is a path of children ("Panel/Title"). Inactive objects are found too.
    GameObject* Find(std::string_view name) const;

    // The scene this object belongs to.
    Scene& GetScene() const { return *scene_; }

    Vector3 LocalPosition() const { return localPosition_; }
    Vector3 LocalRotation() const { return localRotation_; }
    Vector3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vector3 position);
    void SetLocalRotation(Vector3 eulerDegrees);
    void SetLocalScale(Vector3 scale);

    // Placement in the scene, through every parent.
    const Affine& LocalToWorld() const;
    Vector3 Position() const { return LocalToWorld().t; }
    void SetPosition(Vector3 position);
    // Rotation in the scene, as the sum of the Euler angles of the chain (exact for turns about z).
    Vector3 Rotation() const;
    // Scale in the scene: the product of the scales of the chain.
    Vector3 LossyScale() const;

    // Adds a component; its OnCreated runs at the scene's next lifecycle point (the next frame,
    // or at once when the object is shown or built from a template).
    template <typename T, typename... Args> T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        Attach(std::move(component));
        return added;
    }

    // The first component of this type on this object, or null.
    template <typename T> T* GetComponent() const {
        for (const auto& component : components_) {
            if (auto* match = dynamic_cast<T*>(component.get())) {
                return match;
            }
        }
        return nullptr;
    }

    // The first component of this type on this object or below it (inactive ones included), or null.
    template <typename T> T* GetComponentInChildren() const {
        if (auto* own = GetComponent<T>()) {
            return own;
        }
        for (auto* child : childList_) {
            if (auto* found = child->GetComponentInChildren<T>()) {
                return found;
            }
        }
        return nullptr;
    }

    // Every component of this type on this object.
    template <typename T> std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& component : components_) {
            if (auto* match = dynamic_cast<T*>(component.get())) {
                found.push_back(match);
            }
        }
        return found;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Delivers a named message to every component of this object and of the active objects below it.
    // Returns how many handlers ran; none is logged.
    int SendMessageDown(std::string_view name, const std::any& argument = {});

    // Whether Scene::Destroy was called on it or a parent.
    bool IsDestroyed() const { return destroyed_; }

private:
    friend class Scene;

    void Attach(std::unique_ptr<Component> component);
    // Works out anew which objects below the parent are active and runs the show and hide steps
    // of the components that changed.
    void RefreshActivity(bool parentActive);
    void UpdateActiveInHierarchy(bool parentActive, std::vector<Component*>& shown,
                                 std::vector<Component*>& hidden);
    void MarkTransformDirty();
    int DeliverDown(std::string_view name, const std::any& argument);
    std::unique_ptr<GameObject> DetachChild(GameObject& child);

    Scene* scene_;
    std::string name_;
    std::string layer_ = "Default";
    int drawOrder_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<GameObject*> childList_;
    std::vector<std::unique_ptr<Component>> components_;
    Vector3 localPosition_;
    Vector3 localRotation_;
    Vector3 localScale_ = Vector3::One();
    mutable Affine world_;
    mutable bool worldDirty_ = true;
};

// Shows or hides an object that the scene may have left unset; does nothing for null.
void SetShown(GameObject* object, bool shown);

} // namespace bf
