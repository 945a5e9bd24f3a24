/*
 * Checks through gtest how Scalable passes a factor on: set on a component, it reaches Scalable
 * children before the parent lays out, stops at a component that is not Scalable, lays out again
 * on every call even when the factor is unchanged, and is only stored by an object that is no
 * component. Element logs each resized call with its name and factor, so the shared log shows the
 * order of layout.
 */
#include "GUI/DruboModuleComponent/Scalable.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace
{
using Layouts = std::vector<std::string>;

// Notes each layout with the factor it saw.
struct Element : juce::Component, Scalable
{
    Element (const char* elementName, Layouts& layoutLog) : log (layoutLog) { setName (elementName); }

    // The cast truncates, so a factor of 2.0 is logged as @2.
    void resized() override { log.push_back (getName().toStdString() + "@" + std::to_string ((int) scaleFactor)); }

    Layouts& log;
};

TEST (ScalableTest, FactorReachesScalableChildrenBeforeTheParentLaysOut)
{
    Layouts log;
    Element root ("root", log), child ("child", log), grandchild ("grandchild", log), hidden ("hidden", log);
    juce::Component plainBox;

    root.addChildComponent (child);
    child.addChildComponent (grandchild);
    root.addChildComponent (plainBox);
    plainBox.addChildComponent (hidden);

    root.setScaleFactor (2.0f);

    EXPECT_EQ (log, (Layouts { "grandchild@2", "child@2", "root@2" }));
    // Behind a component that is not Scalable the factor does not pass.
    EXPECT_EQ (hidden.scaleFactor, 1.0f);
}

TEST (ScalableTest, EveryCallLaysOutAgainEvenWithAnUnchangedFactor)
{
    Layouts log;
    Element lone ("lone", log);

    lone.setScaleFactor (2.0f);
    EXPECT_EQ (log, (Layouts { "lone@2" }));
    lone.setScaleFactor (2.0f);
    EXPECT_EQ (log, (Layouts { "lone@2", "lone@2" }));
}

TEST (ScalableTest, AnObjectThatIsNoComponentOnlyStoresTheFactor)
{
    struct Model final : Scalable
    {
    } model;

    model.setScaleFactor (0.5f);
    EXPECT_EQ (model.scaleFactor, 0.5f);
}
} // namespace
