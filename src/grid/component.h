#pragma once

#include <string>
#include <vector>

// Ownership with removal notices, as the window's components use it: an
// owner frees the components it owns, and when one of them goes away every
// other component of the same owner is told, so that references to it
// (an exporter's grid, say) can be cleared.
class TComponent {
public:
    enum class TOperation { opInsert, opRemove };

    // The component registers with its owner (may be nullptr). Not owning:
    // the creator keeps the object; the owner only relays notices.
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* owner() const { return m_owner; }
    const std::string& name() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    const std::vector<TComponent*>& components() const { return m_components; }

protected:
    // Told when a sibling (or owned component) is inserted or removed.
    virtual void notification(TComponent* component, TOperation operation) {}

private:
    void notifyOwned(TComponent* component, TOperation operation);

    TComponent* m_owner = nullptr;
    std::string m_name;
    std::vector<TComponent*> m_components;
};
