// A labelled copy button that shows its "copied" label for two seconds after a copy.
import { Check, Copy } from 'lucide-react';
import { Button } from '@/components/ui/button';
import { useCopy } from '@/hooks/use-copy';

interface CopyTextButtonProps {
  text: string;
  label: string;
  copiedLabel: string;
  testId?: string;
}

export function CopyTextButton({ text, label, copiedLabel, testId }: CopyTextButtonProps) {
  const { copy, isCopied } = useCopy();
  const copied = isCopied(text);
  return (
    <Button variant="outline" size="sm" onClick={() => void copy(text)} data-testid={testId}>
      {copied ? <Check className="h-3.5 w-3.5 text-success" /> : <Copy className="h-3.5 w-3.5" />}
      {copied ? copiedLabel : label}
    </Button>
  );
}
