// ver4conv-gui: the window. Takes the same --system-dir DIR and --drive L:=DIR
// options as the command line and reads the same drive-map file; --batch
// opens the batch window (一括変換) alone, which the main window opens too.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/options.h"
#include "app/window/batch_window.h"
#include "app/window/form1.h"
#include "app/window/window_text.h"
#include "context.h"
#include "platform/texts.h"

namespace {

// The usage, in the terminal's own text form.
QByteArray Usage() {
  return QString::fromUtf8(reinterpret_cast<const char*>(ver4::texts::kGuiUsage.data()),
                           static_cast<qsizetype>(ver4::texts::kGuiUsage.size()))
      .toLocal8Bit();
}

// Exit codes as the command line's: 2 when the program ends at start-up, 64
// for a fault in the options.
constexpr int kEndedAtStartUp = 2;
constexpr int kUsageFault = 64;

// A fault in the options, shown where the user looks: the terminal and a box.
int OptionFault(const QString& text, int code) {
  std::fprintf(stderr, "ver4conv-gui: %s\n%s", text.toLocal8Bit().constData(), Usage().constData());
  // No box where nobody could answer it (a platform without a screen).
  const QString platform = QGuiApplication::platformName();
  if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return code;
  QMessageBox box(QMessageBox::Critical, ver4::ToDisplay(ver4::texts::kAppTitle), QString(),
                  QMessageBox::Ok);
  box.setFont(ver4::WindowFont());
  ver4::SetBoxText(box, text);
  box.exec();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // --help needs no display.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(Usage().constData(), stdout);
      return 0;
    }
  }
  // Qt takes its own options (-platform ...) out of argv first.
  QApplication app(argc, argv);
  ver4::ApplyWindowLook();
  ver4::LoadQtTranslations();

  std::vector<std::string> args(argv + 1, argv + argc);
  ver4::GlobalOptions options;
  if (ver4::Status status = ver4::ExtractGlobalOptions(args, options); !status) {
    return OptionFault(ver4::ToDisplay(status.text), kUsageFault);
  }
  bool batch = false;
  std::erase_if(args, [&batch](const std::string& arg) {
    if (arg != "--batch") return false;
    batch = true;
    return true;
  });
  if (!args.empty()) {
    return OptionFault(
        ver4::ToDisplay(ver4::texts::kUnexpectedArgument) + QString::fromLocal8Bit(args[0].c_str()),
        kUsageFault);
  }
  ver4::Context ctx;
  if (ver4::Status status = ver4::BuildContext(options, ctx.Process.Files); !status) {
    return OptionFault(ver4::ToDisplay(status.text), kEndedAtStartUp);
  }

  if (batch) {
    // Each batch runs start-up on a context of its own, as the command
    // line's batch does.
    ver4::BatchWindow window(options);
    window.show();
    return app.exec();
  }
  ver4::Form1 form1(ctx);
  if (!form1.Load()) return kEndedAtStartUp;  // " DOZOZI の設定がありません." has been shown
  // The batch window over the main window, which waits while it is open.
  form1.SetBatchOpener([&form1, &options] {
    auto* window = new ver4::BatchWindow(options, &form1);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowModality(Qt::WindowModal);
    window->show();
  });
  form1.show();
  return app.exec();
}
