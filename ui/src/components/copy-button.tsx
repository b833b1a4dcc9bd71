// Icon button that copies a text and shows a check mark for two seconds afterwards.
import { Check, Copy } from 'lucide-react';
import { useCopy } from '@/hooks/use-copy';
import { cn } from '@/lib/cn';

interface CopyButtonProps {
  text: string;
  title: string;
  onCopied?: (text: string) => void;
  className?: string;
  testId?: string;
}

export function CopyButton({ text, title, onCopied, className, testId }: CopyButtonProps) {
  const { copy, isCopied } = useCopy();
  const copied = isCopied(text);
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      data-testid={testId}
      onClick={async () => {
        if (await copy(text)) onCopied?.(text);
      }}
      className={cn('rounded-md p-1.5 text-muted-foreground transition-colors hover:bg-muted hover:text-foreground', className)}
    >
      {copied ? <Check className="h-4 w-4 text-success" /> : <Copy className="h-4 w-4" />}
    </button>
  );
}
