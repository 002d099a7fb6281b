// The terms of use in the UI language, rendered from their plain-text form as text only.

import { useCurrentLanguage, useT } from '../i18n/useT';
import { DialogFrame } from './DialogFrame';
import { termsBlocks } from './termsMarkdown';
import { termsTexts } from './terms';

/** The elements of a terms text: headings and paragraphs, every text set as text. */
export function renderTermsMarkdown(text: string) {
  return termsBlocks(text).map((block, index) => {
    switch (block.kind) {
      case 'title':
        return <h2 key={index}>{block.text}</h2>;
      case 'heading':
        return <h3 key={index}>{block.text}</h3>;
      case 'note':
        return (
          <p key={index} className="note">
            {block.text}
          </p>
        );
      case 'subItem':
        return (
          <p key={index} className="sub">
            {block.text}
          </p>
        );
      case 'clause':
        return (
          <p key={index} className="clause">
            {block.text}
          </p>
        );
      case 'paragraph':
        return <p key={index}>{block.text}</p>;
    }
  });
}

/** The terms dialog. */
export function TermsDialog({ onClose }: { onClose: () => void }) {
  const t = useT();
  const language = useCurrentLanguage();
  return (
    <DialogFrame
      title={t('app.terms.title')}
      closeHint={t('app.terms.close')}
      closeLabel={t('common.close')}
      onClose={onClose}
      closeOnOutside
      className="tp-terms"
    >
      <div className="tp-dialog-body">{renderTermsMarkdown(termsTexts[language] ?? termsTexts.ja)}</div>
    </DialogFrame>
  );
}
