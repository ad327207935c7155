/*
 * Turns key presses and releases into a first-in, first-out queue of key texts. Press queues
 * ordinary keys at once, but while Alt is held it gathers keypad digits into a code that Release
 * queues when Alt goes up. ReadKey empties the same ring that Enqueue fills, while the key-down
 * count runs separately.
 */
#include "platform/keyboard.hpp"

namespace plonk {

void Keyboard::Press(Key key) {
  // Counted before any decision, so Shift, Alt and keys lost to a full queue also change the count
  // that ends a Pause.
  ++keyDowns_;
  if (key.kind == KeyKind::Alt) {
    // A second Alt press (or Alt's auto-repeat) keeps the code being typed.
    if (!altHeld_) {
      altHeld_ = true;
      composing_ = false;
      composed_ = 0;
    }
  } else if (key.kind == KeyKind::Keypad && altHeld_) {
    // Typing 3, 0, 0 gives 3, 30, then 300 % 256 = 44. Reducing at each step gives the same result
    // as reducing once at the end, and the value cannot overflow however many digits come.
    if (key.ch >= 0 && key.ch <= 9) {
      // Only the code modulo 256 is queued, so keep it there as the digits come.
      composed_ = (composed_ * 10 + static_cast<unsigned>(key.ch)) % 256;
      composing_ = true;
    }
  } else {
    // Other keys pressed while Alt is held still queue their text and leave the code being typed
    // untouched.
    const KeyText text = TextOf(key);
    if (!text.Empty()) Enqueue(text);
  }
}

void Keyboard::Release(Key key) {
  if (key.kind != KeyKind::Alt || !altHeld_) return;
  altHeld_ = false;
  // A code that comes to 0, such as 256, queues nothing; a leading 0 byte is what marks extended
  // keys.
  if (composing_ && composed_ != 0) Enqueue(KeyText::Char(static_cast<std::uint8_t>(composed_)));
  composing_ = false;
  composed_ = 0;
}

void Keyboard::NoteKeyDown() {
  ++keyDowns_;
}

void Keyboard::Enqueue(KeyText text) {
  if (count_ == kCapacity) return;  // the buffer is full: the key is lost
  // The write position is derived from head_ and count_: with head_ 13 and 4 waiting, the next
  // slot is 17 % 15 = 2.
  queue_[(head_ + count_) % kCapacity] = text;
  ++count_;
}

bool Keyboard::AltHeld() const {
  return altHeld_;
}

KeyText Keyboard::ReadKey() {
  if (count_ == 0) return {};
  const KeyText text = queue_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return text;
}

std::size_t Keyboard::Waiting() const {
  return count_;
}

std::uint64_t Keyboard::KeyDowns() const {
  return keyDowns_;
}

KeyText TextOf(Key key) {
  switch (key.kind) {
    case KeyKind::Char:
      return KeyText::Char(static_cast<std::uint8_t>(key.ch));
    case KeyKind::Left:
      return KeyText::Extended(scan::kLeft);
    case KeyKind::Right:
      return KeyText::Extended(scan::kRight);
    case KeyKind::Up:
      return KeyText::Extended(scan::kUp);
    case KeyKind::Down:
      return KeyText::Extended(scan::kDown);
    case KeyKind::Home:
      return KeyText::Extended(scan::kHome);
    case KeyKind::End:
      return KeyText::Extended(scan::kEnd);
    case KeyKind::PageUp:
      return KeyText::Extended(scan::kPageUp);
    case KeyKind::PageDown:
      return KeyText::Extended(scan::kPageDown);
    case KeyKind::Insert:
      return KeyText::Extended(scan::kInsert);
    case KeyKind::Delete:
      return KeyText::Extended(scan::kDelete);
    case KeyKind::F1:
    case KeyKind::F2:
    case KeyKind::F3:
    case KeyKind::F4:
    case KeyKind::F5:
    case KeyKind::F6:
    case KeyKind::F7:
    case KeyKind::F8:
    case KeyKind::F9:
    case KeyKind::F10:
      return KeyText::Extended(static_cast<std::uint8_t>(
          scan::kF1 + (static_cast<int>(key.kind) - static_cast<int>(KeyKind::F1))));
    case KeyKind::Enter:
      return KeyText::Char(13);
    case KeyKind::Escape:
      return KeyText::Char(27);
    case KeyKind::Backspace:
      return KeyText::Char(8);
    case KeyKind::Tab:
      return KeyText::Char(9);
    case KeyKind::Space:
      return KeyText::Char(32);
    case KeyKind::Shift:
    case KeyKind::Ctrl:
    case KeyKind::Alt:
      return {};
    case KeyKind::Keypad:
      // The bounds keep the sum within '0'..'9'; a Keypad key with another value gives no text.
      if (key.ch < 0 || key.ch > 9) return {};
      return KeyText::Char(static_cast<std::uint8_t>('0' + key.ch));
  }
  return {};
}

}  // namespace plonk
