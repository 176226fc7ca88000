// Help texts are plain text with a little structure: blank lines separate
// paragraphs, "- " starts a list item, a trailing ":" makes a heading.

export type HelpBlock =
  | { kind: 'heading'; text: string }
  | { kind: 'paragraph'; text: string }
  | { kind: 'list'; items: string[] };

export function parseHelpText(text: string): HelpBlock[] {
  const blocks: HelpBlock[] = [];
  for (const para of String(text ?? '').split(/\r?\n[ \t]*\r?\n/)) {
    let list: string[] | null = null;
    for (const raw of para.split(/\r?\n/)) {
      const line = raw.trim();
      if (!line) continue;
      if (line.startsWith('- ')) {
        if (!list) {
          list = [];
          blocks.push({ kind: 'list', items: list });
        }
        list.push(line.slice(2).trim());
        continue;
      }
      list = null;
      if (line.endsWith(':')) blocks.push({ kind: 'heading', text: line.slice(0, -1).trim() });
      else blocks.push({ kind: 'paragraph', text: line });
    }
  }
  return blocks;
}
