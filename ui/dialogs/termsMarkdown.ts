// The small Markdown subset of the terms documents, read line by line into blocks. Nothing
// inline is interpreted: marks, links and addresses show as written, and every block is
// rendered as text, never as markup.

/** One block of the terms body. */
export type TermsBlock =
  | { kind: 'title'; text: string }
  | { kind: 'heading'; text: string }
  | { kind: 'note'; text: string }
  | { kind: 'subItem'; text: string }
  | { kind: 'clause'; text: string }
  | { kind: 'paragraph'; text: string };

/** The blocks of a terms text, in order. */
export function termsBlocks(text: string): TermsBlock[] {
  const blocks: TermsBlock[] = [];
  for (const line of text.replace(/\r\n/g, '\n').split('\n')) {
    const trimmed = line.trim();
    if (trimmed === '' || trimmed === '---') continue;
    if (line.startsWith('# ')) blocks.push({ kind: 'title', text: line.slice(2) });
    else if (line.startsWith('## ')) blocks.push({ kind: 'heading', text: line.slice(3) });
    else if (line.startsWith('> ')) blocks.push({ kind: 'note', text: line.slice(2).replace(/`/g, '') });
    else if (/^[ \t]+- /.test(line))
      blocks.push({ kind: 'subItem', text: `\u30fb${line.replace(/^[ \t]+- /, '')}` });
    else if (/^\d+\. /.test(line)) blocks.push({ kind: 'clause', text: line });
    else blocks.push({ kind: 'paragraph', text: line });
  }
  return blocks;
}
