#pragma once

// Mixed into every screen element whose geometry follows the window size. Sizes are designed at
// factor 1; each element multiplies them by its factor in its own layout and painting.
class Scalable
{
public:
    // Stores the factor, hands it to every direct child that is itself Scalable (which lays
    // itself out), then lays this component out again. Children outside Scalable parents keep
    // their factor. There is no early exit for an unchanged factor.
    virtual void setScaleFactor (float newScaleFactor);

    float scaleFactor = 1.0f;

protected:
    // Elements are destroyed through their own class or their component base, never through
    // this mix-in.
    ~Scalable() = default;
};
