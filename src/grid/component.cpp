#include "grid/component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner)
    : m_owner(owner) {
    if (m_owner) {
        m_owner->m_components.push_back(this);
        m_owner->notifyOwned(this, TOperation::opInsert);
    }
}

TComponent::~TComponent() {
    if (m_owner) {
        auto& siblings = m_owner->m_components;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        m_owner->notifyOwned(this, TOperation::opRemove);
    }
    // Components that outlive their owner lose it.
    for (TComponent* owned : m_components)
        owned->m_owner = nullptr;
}

void TComponent::notifyOwned(TComponent* component, TOperation operation) {
    notification(component, operation);
    // Copy: a handler may not change the list, but be safe against it.
    const std::vector<TComponent*> owned = m_components;
    for (TComponent* c : owned)
        if (c != component)
            c->notification(component, operation);
}
