#pragma once

#include <QAbstractButton>

namespace pavora {

// A two-state switch: a track with a red thumb that sits left when off and right when on, and the state's
// caption beside it. Every change of state, by a click or from code, emits toggled(); setting the state
// it already has emits nothing.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    static constexpr int kTrackWidth = 44;
    static constexpr int kThumbWidth = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace pavora
