#pragma once

#include "Canvas.h"

// The painters of every picture family. Each draws one picture onto a canvas of the picture's
// own size, in screen units.
namespace pictures
{
inline juce::Path roundedRect (juce::Rectangle<float> area, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (area, corner);
    return path;
}

// --- Controls -----------------------------------------------------------------------------
void knobBody (Canvas&, bool dark);
void knobPointer (Canvas&, bool onDarkKnob);
void outputKnobPointer (Canvas&);
void rangeBarTrack (Canvas&);
void micHandle (Canvas&, bool hovered);
void micTrack (Canvas&);
void toggleTrack (Canvas&);
void toggleDot (Canvas&);
void stepArrow (Canvas&, bool hovered);
void modeDot (Canvas&, bool selected);
void checkmark (Canvas&);
void resetIcon (Canvas&);
void searchIcon (Canvas&);
void categoryArrow (Canvas&);
void dividerLine (Canvas&);
void favouriteStar (Canvas&, bool on, bool hovered);
void infoSign (Canvas&);

enum class Speaker { off, small, large };
void speaker (Canvas&, Speaker);

// One half of the switch between the ReAmp signal and microphone pages.
enum class SubPage { mic, signal };
void subPageHalf (Canvas&, SubPage, bool lit);

// The rack-wide buttons and the save button: a face with a glyph in one of four looks.
enum class ButtonGlyph { bypass, safety, smooth, link, save };
void rackButton (Canvas&, ButtonGlyph, bool on, bool hovered);

// --- Surfaces -----------------------------------------------------------------------------
void editorBackground (Canvas&);
void panelDropShadow (Canvas&);
void powerLampShadow (Canvas&);
void outputKnobShadow (Canvas&);

// The pages of a module panel, as their backgrounds are laid out.
enum class PanelPage
{
    main,               // mode picture and three large knobs
    advanced,           // the advanced page of any module, no control shadows
    advancedTwoKnobs,   // two knobs in the middle column and the row of three small knobs
    advancedFourKnobs,  // two columns of two knobs (Space) and the row of three small knobs
    advancedMic         // the ReAmp microphone page: two slider grooves, a knob, the small row
};
void panelBackground (Canvas&, PanelPage);
// A powered page with the shadows its controls cast, lit as at a rack position 0 to 4; a
// negative position lights it from straight above (a picture shown at every position).
void panelFrame (Canvas&, PanelPage, int rackPosition);

void spectrumWell (Canvas&);
void correlationScale (Canvas&);
void modeListCard (Canvas&);
void presetBox (Canvas&);
void productWordmark (Canvas&);
void makerWordmark (Canvas&);
juce::String resizeGripSvg();

// --- Mode pictures ------------------------------------------------------------------------
enum class Mode
{
    degrade, resample, flatten, washed,
    tube, tape, rectify, fuzz,
    device, cabinet, monitors, vintage,
    haas, midSide, detune, mono,
    hall, plate, spring, slap
};
void modePicture (Canvas&, Mode);
} // namespace pictures
