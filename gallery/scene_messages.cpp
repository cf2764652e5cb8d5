// The popover's message rows: what went wrong, in the popover as the user opens it.
#include "Gallery.h"
#include "views/MenuContentView.h"
#include "views/MessageRowsSource.h"
#include "views/MessageRowsView.h"
#include "views/components/ReducedMotion.h"

#include <QDir>
#include <QFile>
#include <QLayout>

namespace {

void capturePopover(GalleryContext &ctx, Store &store, TriggerEngine &engine,
                    FeedbackCenter &feedback, const QString &serverFailure, const QString &name,
                    std::optional<MessageRows::PortMove> move = std::nullopt)
{
    ReducedMotion reducedMotion{ReducedMotion::Readers{}};
    auto *content = new MenuContentView(
        store, engine, feedback, reducedMotion, [] {}, [] {});
    MessageRowsSource messages(
        store, [serverFailure] { return serverFailure; }, [] {}, [](const QString &) {});
    if (move) {
        messages.setPortMove(move->from, move->to);
    }
    content->addMessageRow(new MessageRowsView(messages));
    content->setFixedWidth(MenuContentView::contentWidth);
    // As in the popover: the height follows the wrapped texts at that width.
    content->layout()->setSizeConstraint(QLayout::SetFixedSize);
    ctx.capture(content, name);
    delete content;
}

const GalleryScene scene("messages", [](GalleryContext &ctx) {
    GalleryFixture &f = ctx.fixture();

    // An unreadable state file found at launch, kept beside the fresh one; and a port in use.
    {
        const QString folder = f.folder.filePath(QStringLiteral("kept"));
        QDir().mkpath(folder);
        QFile broken(folder + QStringLiteral("/state.json"));
        if (broken.open(QIODevice::WriteOnly)) {
            broken.write("{ \"exercises\": [ half a state");
            broken.close();
        }
        Store store(folder, f.clock, f.dayFormatter);
        TriggerEngine engine(store);
        FeedbackCenter feedback(store, engine, *f.soundPlayer);
        capturePopover(ctx, store, engine, feedback,
                       QStringLiteral("The bound address is already in use"), "messages-kept");
    }

    // The stored port was held by another program at launch: the server moved.
    {
        Store store(f.folder.filePath(QStringLiteral("moved")), f.clock, f.dayFormatter);
        TriggerEngine engine(store);
        FeedbackCenter feedback(store, engine, *f.soundPlayer);
        capturePopover(ctx, store, engine, feedback, QString(), "messages-moved",
                       MessageRows::PortMove{51912, 52007});
    }

    // A data folder that cannot be made: nothing is saved while it lasts.
    {
        const QString blocker = f.folder.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        if (file.open(QIODevice::WriteOnly)) {
            file.close();
        }
        Store store(blocker + QStringLiteral("/Brisklet"), f.clock, f.dayFormatter);
        store.save();
        TriggerEngine engine(store);
        FeedbackCenter feedback(store, engine, *f.soundPlayer);
        capturePopover(ctx, store, engine, feedback, QString(), "messages-unsaved");
    }
});

} // namespace
