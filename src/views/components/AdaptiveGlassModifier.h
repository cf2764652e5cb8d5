#pragma once

#include "views/components/GlassContext.h"
#include "views/components/VisualEffectBackdrop.h"

#include <QColor>
#include <QWidget>
#include <optional>

/// A container that lays a frosted rounded surface behind its children: the material of its
/// context, then the tint at 14 %, and a 1-point white border at 12 % inside the edge. Give it a
/// layout with the content; it draws nothing over the children but the border's hairline.
class AdaptiveGlassModifier : public QWidget
{
    Q_OBJECT

public:
    AdaptiveGlassModifier(qreal cornerRadius, GlassContext context, bool interactive,
                          std::optional<QColor> tint, QWidget *parent = nullptr);

    qreal cornerRadius() const { return m_cornerRadius; }
    GlassContext context() const { return m_context; }
    bool isInteractive() const { return m_interactive; }
    std::optional<QColor> tint() const { return m_tint; }
    void setTint(std::optional<QColor> tint);

    static constexpr qreal tintOpacity = 0.14;
    static constexpr qreal borderOpacity = 0.12;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_cornerRadius;
    GlassContext m_context;
    bool m_interactive;
    std::optional<QColor> m_tint;
    VisualEffectBackdrop m_backdrop;
};
