// SPDX-License-Identifier: MIT
// Another program's drag, for the end-to-end tests: a small window titled "Source de glisser"
// that, when the left button goes down on it, drags a file (its link, and the link as text, as
// file managers offer it) or a text, then prints what the drop target did with it: "taken" or
// "refused", and ends a few seconds later.
// Usage: drag_source --file PATH | --text TEXT
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextStream>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <utility>

namespace {

class DragSourceWindow : public QWidget {
public:
    explicit DragSourceWindow(std::unique_ptr<QMimeData> offered) : mOffered(std::move(offered)) {
        setWindowTitle(QStringLiteral("Source de glisser"));
        resize(120, 120);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || mOffered == nullptr) {
            return;
        }
        auto* drag = new QDrag(this);
        drag->setMimeData(mOffered.release());  // the drag's own from now on
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        QTextStream(stdout) << (done == Qt::IgnoreAction ? "refused" : "taken") << Qt::endl;
        // The drag ends at the drop, but the target fetches the data afterwards, from this
        // program: it stays a while, as a file manager would.
        QTimer::singleShot(kStayMilliseconds, qApp, &QApplication::quit);
    }

private:
    static constexpr int kStayMilliseconds = 3000;
    std::unique_ptr<QMimeData> mOffered;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: drag_source --file PATH | --text TEXT" << Qt::endl;
        return 2;
    }
    auto offered = std::make_unique<QMimeData>();
    if (arguments.at(1) == QLatin1String("--file")) {
        const QUrl url = QUrl::fromLocalFile(arguments.at(2));
        offered->setUrls({url});
        offered->setText(url.toString());
    } else {
        offered->setText(arguments.at(2));
    }
    DragSourceWindow window(std::move(offered));
    window.move(0, 0);
    window.show();
    return QApplication::exec();
}
