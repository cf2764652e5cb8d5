#pragma once

#include <QPalette>

class QPainter;
class QPainterPath;

/// The frosted material behind a glass surface. A Qt window cannot blur what lies behind it,
/// so each material is a translucent wash derived from the palette, opaque enough that text on
/// it reads whatever is underneath.
class VisualEffectBackdrop
{
public:
    enum class Material
    {
        /// A light veil over the window it sits in (a card in a popover or window).
        ultraThin,
        /// The body of a floating window over other programs: nearly opaque, slightly lit from
        /// the top like frosted glass.
        hudWindow
    };

    explicit VisualEffectBackdrop(Material material);

    Material material() const { return m_material; }
    void setMaterial(Material material) { m_material = material; }

    void paint(QPainter &painter, const QPainterPath &shape, const QPalette &palette) const;

private:
    Material m_material;
};
