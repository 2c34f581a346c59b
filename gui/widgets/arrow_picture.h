#pragma once
// A black arrow on a transparent background, drawn stretched to the widget's size.

#include <QWidget>

class ArrowPicture : public QWidget {
public:
    enum class Direction { Down, Right };
    ArrowPicture(Direction direction, QWidget* parent = nullptr);
    Direction direction() const { return m_direction; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Direction m_direction;
};
